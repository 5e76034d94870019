#pragma once

#include <QProxyStyle>

// The desktop's style with the program's own choices on top: dialog
// buttons carry their caption only, whatever pictures the desktop theme
// would put on them.
class TAppStyle : public QProxyStyle {
public:
  explicit TAppStyle(const QString& baseKey) : QProxyStyle(baseKey) {}
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
};
