#pragma once

class QWidget;

// The launcher and task dialogs are drawn on cream.
void SetCreamBackground(QWidget* window);
