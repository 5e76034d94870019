#include "UImportStatements.h"

#include <QStringList>

#include "UDBDictionary.h"
#include "ULobImportSession.h"

namespace {

// Letters, digits and "_", not starting with a digit: a name that can
// stand in the statement as a ":name" marker as it is.
bool IsPlainName(const QString& name) {
  if (name.isEmpty() || name[0].isDigit())
    return false;
  for (QChar c : name)
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
          c == u'_'))
      return false;
  return true;
}

} // namespace

TImportStatements::TImportStatements(const TLobImportSession& session, const TDBDictionary& catalog)
    : FSession(session), FCatalog(catalog) {}

bool TImportStatements::UsesFolderField() const {
  return !FSession.FolderField.isEmpty() && FSession.FolderField != FSession.NameField;
}

bool TImportStatements::UsesTypeField() const {
  return !FSession.ContentTypeField.isEmpty();
}

TImportStatements::TParamNames TImportStatements::ParamNames() const {
  const TLobImportSession& s = FSession;
  TParamNames names{s.NameField, s.LobField, UsesFolderField() ? s.FolderField : QString(),
                    UsesTypeField() ? s.ContentTypeField : QString()};
  // Column names go into the statement only as quoted names; a marker is
  // bare text, so a name that is no plain word (or that the markers would
  // take for another, as they ignore letter case) gets a marker of ours.
  QStringList used{names.Name.toLower(), names.Lob.toLower()};
  for (const QString& extra : {names.Folder, names.Type})
    if (!extra.isEmpty())
      used << extra.toLower();
  bool plain = used.removeDuplicates() == 0;
  for (const QString& n : used)
    plain = plain && IsPlainName(n);
  if (!plain)
    names = {QStringLiteral("p1"), QStringLiteral("p2"),
             names.Folder.isEmpty() ? QString() : QStringLiteral("p3"),
             names.Type.isEmpty() ? QString() : QStringLiteral("p4")};
  return names;
}

QString TImportStatements::BuildInsertSql(const QString& lobValue) const {
  const TLobImportSession& s = FSession;
  const TParamNames p = ParamNames();
  QString columns = FCatalog.QuoteName(s.NameField) + u',' + FCatalog.QuoteName(s.LobField);
  QString values =
      u':' + p.Name + u',' + (lobValue.isEmpty() ? QStringLiteral(":") + p.Lob : lobValue);
  if (!p.Folder.isEmpty()) {
    columns += u',' + FCatalog.QuoteName(s.FolderField);
    values += QStringLiteral(",:") + p.Folder;
  }
  if (!p.Type.isEmpty()) {
    columns += u',' + FCatalog.QuoteName(s.ContentTypeField);
    values += QStringLiteral(",:") + p.Type;
  }
  return QStringLiteral("insert into ") + FCatalog.QualifiedName(s.Schema, s.Table) +
         QStringLiteral(" (") + columns + QStringLiteral(") values (") + values + u')';
}

QString TImportStatements::BuildUpdateSql(const QString& lobValue) const {
  const TLobImportSession& s = FSession;
  const TParamNames p = ParamNames();
  QString sql = QStringLiteral("update ") + FCatalog.QualifiedName(s.Schema, s.Table) +
                QStringLiteral(" set ") + FCatalog.QuoteName(s.LobField) + QStringLiteral(" = ") +
                (lobValue.isEmpty() ? QStringLiteral(":") + p.Lob : lobValue);
  if (!p.Folder.isEmpty())
    sql += u',' + FCatalog.QuoteName(s.FolderField) + QStringLiteral(" = :") + p.Folder;
  if (!p.Type.isEmpty())
    sql += u',' + FCatalog.QuoteName(s.ContentTypeField) + QStringLiteral(" = :") + p.Type;
  return sql + QStringLiteral(" where ") + FCatalog.QuoteName(s.NameField) +
         QStringLiteral(" = :") + p.Name;
}
