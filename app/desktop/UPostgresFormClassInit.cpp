/*
 * Registers the two window-only PostgreSQL classes by unit.class name: the logon form as a
 * component type, the table creator as a plain class.
 */
#include "UPostgresFormClassInit.h"

#include "UPostgresLogonForm.h"
#include "UPostgresTableCreator.h"
#include "URttiUtil.h"

void RegisterPostgresFormClasses() {
  TRttiUtil::RegisterComponentType<TPostgresLogonForm>(
      QStringLiteral("UPostgresLogonForm.TPostgresLogonForm"));
  TRttiUtil::RegisterClassType<TPostgresTableCreator>(
      QStringLiteral("UPostgresTableCreator.TPostgresTableCreator"));
}
