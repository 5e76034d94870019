#include "UAppSettings.h"

#include "UStorage.h"
#include "UStringUtils.h"

bool TAppSettings::ShowLaunch = true;

void TAppSettings::Load() {
  // A first run creates the empty value, which counts as false.
  QString text = ReadRegString(QLatin1String(ProductRegKey), QStringLiteral("NotShowLaunch"));
  ShowLaunch = !StrToBoolDef(text, false);
}

void TAppSettings::Save() {
  WriteRegString(QLatin1String(ProductRegKey), QStringLiteral("NotShowLaunch"),
                 BoolToStr(!ShowLaunch));
}
