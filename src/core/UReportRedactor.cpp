#include "UReportRedactor.h"

#include <QRegularExpression>

const QString TReportRedactor::Mask = QStringLiteral("***");
std::function<QStringList()> TReportRedactor::OnKnownSecrets;

namespace {

QString ReplaceGroup(const QString& text, const QRegularExpression& re, int group) {
  QString out;
  qsizetype last = 0;
  auto it = re.globalMatch(text);
  while (it.hasNext()) {
    QRegularExpressionMatch m = it.next();
    if (m.capturedStart(group) < 0)
      continue;
    out += QStringView(text).mid(last, m.capturedStart(group) - last);
    out += TReportRedactor::Mask;
    last = m.capturedEnd(group);
  }
  out += QStringView(text).mid(last);
  return out;
}

} // namespace

QString TReportRedactor::Redact(const QString& text, const QStringList& secrets) {
  static const auto ci = QRegularExpression::CaseInsensitiveOption;
  // Key=value forms: INI lines (Password=, SSHPassword=), conninfo
  // (password=...), command-line keys (postgres_password=), PGPASSWORD=.
  static const QRegularExpression keyValue(
      QStringLiteral(
          R"((?:passw(?:or)?d|pwd)\w*[ \t]*[=:][ \t]*('(?:[^'\\\r\n]|\\.)*'?|"(?:[^"\\\r\n]|\\.)*"?|[^\s;,&'"]+))"),
      ci);
  // CREATE/ALTER ROLE ... [ENCRYPTED] PASSWORD 'text'.
  static const QRegularExpression sqlPassword(
      QStringLiteral(R"(\bpassword\s+(E?'(?:[^']|'')*'?|\$(\w*)\$.*?(?:\$\2\$|$)))"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  // scheme://user:password@host
  static const QRegularExpression urlPassword(
      QStringLiteral(R"(\b[a-z][\w+.-]*://[^\s:/@]*:([^\s@/]+)@)"), ci);
  QString out = ReplaceGroup(text, keyValue, 1);
  out = ReplaceGroup(out, sqlPassword, 1);
  out = ReplaceGroup(out, urlPassword, 1);
  for (const QString& s : secrets)
    if (s.size() >= MinSecretLength)
      out.replace(s, Mask);
  return out;
}

QString TReportRedactor::Clean(const QString& text) {
  return Redact(text, OnKnownSecrets ? OnKnownSecrets() : QStringList());
}
