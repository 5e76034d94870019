#pragma once

class QAbstractItemView;
class QWidget;

// Opens the editor of the view's current cell with F2, as a user does, and
// returns it. The editor is looked up through the view's window rather than
// the application, whose focus widget is empty while that window is not yet
// active (window activation is asynchronous on the offscreen platform).
QWidget* OpenCellEditor(QAbstractItemView* view);
