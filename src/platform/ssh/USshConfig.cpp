/*
 * Reads the user's OpenSSH client configuration to find where one host alias points (HostName,
 * Port, User, IdentityFile, ProxyJump), and parses "[user@]host[:port]" texts and comma lists of
 * them. Resolve checks the file's owner and mode, then ReadFile walks it line by line with one
 * TState shared through every Include, while Host and Match lines switch whether the following
 * lines apply. The Has* flags let the first value of each setting win; IdentityFile instead
 * collects every value. Only after the whole file is read are IdentityFile paths expanded, using
 * the final host and user.
 */
#include "USshConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UException.h"

namespace {

// Includes that include each other would never end.
constexpr int MaxIncludeDepth = 16;

QString HomeFolder() {
  return QDir::homePath();
}

// Words of a line: blanks separate, double quotes keep blanks together.
QStringList SplitArguments(const QString& text) {
  QStringList words;
  QString word;
  bool quoted = false, inWord = false;
  for (QChar c : text) {
    // A quote also marks a word as started, so "" gives an empty word; for example a "b c"d gives
    // the words a and b cd.
    if (c == u'"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && c.isSpace()) {
      if (inWord)
        words << word;
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord)
    words << word;
  return words;
}

// "~/..." and the %-tokens ssh knows for these settings.
QString ExpandTokens(const QString& text, const QString& host, const QString& user) {
  QString r;
  QString in = text;
  // Only "~" alone or a "~/" prefix is replaced; mid(1) keeps the slash, so "~/x" becomes home +
  // "/x", while "~other/x" stays as written.
  if (in == u'~' || in.startsWith(QLatin1String("~/")))
    in = HomeFolder() + in.mid(1);
  for (int i = 0; i < in.size(); ++i) {
    // A "%" that ends the text has no token letter after it and is copied as it is.
    if (in[i] != u'%' || i + 1 == in.size()) {
      r += in[i];
      continue;
    }
    switch (in[++i].unicode()) {
    case 'd':
      r += HomeFolder();
      break;
    case 'h':
      r += host;
      break;
    case 'r':
      r += user;
      break;
    case 'u':
      r += TSshConfig::LocalUserName();
      break;
    case '%':
      r += u'%';
      break;
    // An unknown token is kept literally, so "%z" stays "%z".
    default:
      r += u'%';
      r += in[i];
    }
  }
  return r;
}

// Recursive wildcard match without regard to letter case: "?" takes any one character, and "*"
// tries the longest rest of the text first (k from text.size() down to t). For example "db-prod"
// against "db*" matches "d" and "b", then "*" with k = 7 leaves an empty pattern and an empty
// text, which is a match.
bool MatchFrom(const QString& text, int t, const QString& pattern, int p) {
  for (; p < pattern.size(); ++p, ++t) {
    if (pattern[p] == u'*') {
      for (int k = text.size(); k >= t; --k)
        if (MatchFrom(text, k, pattern, p + 1))
          return true;
      return false;
    }
    if (t >= text.size())
      return false;
    if (pattern[p] != u'?' && pattern[p].toLower() != text[t].toLower())
      return false;
  }
  // The pattern is used up, so the match holds only if the text is used up too.
  return t == text.size();
}

// ssh's pattern lists: a match of a negated pattern rules the text out.
bool MatchList(const QString& text, const QStringList& patterns) {
  // One matching negated pattern rules the text out even after a positive match: "web1" against
  // "web*,!web1" is false. An empty list matches nothing.
  bool matched = false;
  for (const QString& p : patterns) {
    if (p.startsWith(u'!')) {
      if (TSshConfig::MatchPattern(text, p.mid(1)))
        return false;
    } else if (TSshConfig::MatchPattern(text, p)) {
      matched = true;
    }
  }
  return matched;
}

} // namespace

TSshEndpoint ParseSshEndpoint(const QString& text) {
  QString rest = text.trimmed();
  if (rest.startsWith(QLatin1String("ssh://"), Qt::CaseInsensitive))
    rest = rest.mid(6);
  if (rest.endsWith(u'/'))
    rest.chop(1);
  TSshEndpoint e;
  const int at = rest.lastIndexOf(u'@');
  if (at >= 0) {
    e.User = rest.left(at);
    rest = rest.mid(at + 1);
  }
  QString port;
  if (rest.startsWith(u'[')) {
    const int close = rest.indexOf(u']');
    if (close < 0)
      throw Exception(QStringLiteral("\"%1\" is no SSH server: a \"]\" is missing.").arg(text));
    e.Host = rest.mid(1, close - 1);
    if (rest.mid(close + 1).startsWith(u':'))
      port = rest.mid(close + 2);
  } else {
    const int colon = rest.indexOf(u':');
    e.Host = colon < 0 ? rest : rest.left(colon);
    if (colon >= 0)
      port = rest.mid(colon + 1);
  }
  if (e.Host.isEmpty())
    throw Exception(QStringLiteral("\"%1\" is no SSH server: the host name is missing.").arg(text));
  // "host:" leaves the port text empty, so Port stays 0 and the configuration decides.
  if (!port.isEmpty()) {
    bool ok = false;
    e.Port = port.toInt(&ok);
    if (!ok || e.Port <= 0 || e.Port > 65535)
      throw Exception(
          QStringLiteral("\"%1\" is no SSH server: \"%2\" is no port number.").arg(text, port));
  }
  return e;
}

QList<TSshEndpoint> ParseSshJumps(const QString& text) {
  QList<TSshEndpoint> jumps;
  const QString t = text.trimmed();
  // "none" in any letter case means no jumps.
  if (t.isEmpty() || t.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
    return jumps;
  // Empty parts are skipped, so "a,,b" gives two endpoints; ParseSshEndpoint trims each part.
  for (const QString& part : t.split(u',', Qt::SkipEmptyParts))
    jumps << ParseSshEndpoint(part);
  return jumps;
}

// One state for the whole read, includes too, so a value taken in an included file counts as first
// for the files read after it.
struct TSshConfig::TState {
  QString Alias;
  QString User; // given for the logon
  TSshHostConfig Result;
  QString Block; // "file line N: Host ..." of the block being read
  bool HasHostName = false, HasPort = false, HasUser = false, HasJump = false;

  // A block is listed once, however many values it gave; lines before any Host or Match have an
  // empty Block and are not listed.
  void Took() {
    if (!Block.isEmpty() && !Result.Entries.contains(Block))
      Result.Entries << Block;
  }
};

// Falls back to $USER when the user id has no passwd entry.
QString TSshConfig::LocalUserName() {
  if (const passwd* pw = ::getpwuid(::getuid()))
    return QString::fromLocal8Bit(pw->pw_name);
  return qEnvironmentVariable("USER");
}

QString TSshConfig::DefaultFile() {
  return HomeFolder() + QStringLiteral("/.ssh/config");
}

TSshConfig::TSshConfig(const QString& fileName) : FFileName(fileName) {}

bool TSshConfig::Exists() const {
  return QFileInfo(FFileName).isFile();
}

QString TSshConfig::DisplayName(const QString& fileName) {
  const QString home = HomeFolder();
  // For example "/home/a/.ssh/config" is shown as "~/.ssh/config" when the home is "/home/a".
  if (!home.isEmpty() && home != u'/' && fileName.startsWith(home + u'/'))
    return u'~' + fileName.mid(home.size());
  return fileName;
}

bool TSshConfig::MatchPattern(const QString& text, const QString& pattern) {
  return MatchFrom(text, 0, pattern, 0);
}

// Every criterion must hold for the block to apply, and "!" negates one. "host" sees the HostName
// once one was taken, otherwise the alias; "user" sees the logon user, then a configured User,
// then the local user. An unknown criterion, or host, originalhost, user or localuser without a
// pattern list after it, makes the block not apply.
bool TSshConfig::MatchCriteria(const QStringList& args, const TState& state) const {
  // Criteria ssh evaluates with facts this program does not have (exec,
  // canonical, tagged) make the block not apply.
  for (int i = 0; i < args.size(); ++i) {
    QString criterion = args[i].toLower();
    const bool negate = criterion.startsWith(u'!');
    if (negate)
      criterion = criterion.mid(1);
    bool result;
    if (criterion == QLatin1String("all")) {
      result = true;
    } else if (criterion == QLatin1String("final")) {
      result = true;
    } else if (i + 1 < args.size() &&
               (criterion == QLatin1String("host") || criterion == QLatin1String("originalhost") ||
                criterion == QLatin1String("user") || criterion == QLatin1String("localuser"))) {
      const QStringList patterns = args[++i].split(u',', Qt::SkipEmptyParts);
      QString subject;
      if (criterion == QLatin1String("host"))
        subject = state.HasHostName ? state.Result.HostName : state.Alias;
      else if (criterion == QLatin1String("originalhost"))
        subject = state.Alias;
      else if (criterion == QLatin1String("user"))
        subject = !state.User.isEmpty() ? state.User
                  : state.HasUser       ? state.Result.User
                                        : TSshConfig::LocalUserName();
      else
        subject = TSshConfig::LocalUserName();
      result = MatchList(subject, patterns);
    } else {
      return false;
    }
    // For example "!host x" with a host matching x gives result true, equal to negate, so the
    // block is skipped.
    if (result == negate)
      return false;
  }
  return true;
}

// active is a copy: a Host or Match line inside an included file changes what applies only for the
// rest of that file, and the including file goes on with its own state. savedBlock restores the
// including file's block label after the include.
void TSshConfig::ReadFile(const QString& fileName, TState& state, bool active, int depth) const {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Can not read the SSH configuration %1: %2")
                        .arg(fileName, file.errorString()));
  const QString shown = DisplayName(fileName);
  int lineNumber = 0;
  const QString savedBlock = state.Block;
  for (const QByteArray& raw : file.readAll().split('\n')) {
    ++lineNumber;
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith(u'#'))
      continue;
    int end = 0;
    // The keyword ends at a blank or "=", so "Port=22", "Port = 22" and "Port 22" all give keyword
    // "port" and argument "22".
    while (end < line.size() && !line[end].isSpace() && line[end] != u'=')
      ++end;
    const QString keyword = line.left(end).toLower();
    QString rest = line.mid(end).trimmed();
    if (rest.startsWith(u'='))
      rest = rest.mid(1).trimmed();
    const QStringList args = SplitArguments(rest);
    const QString where = QStringLiteral("%1 line %2").arg(shown).arg(lineNumber);
    if (keyword == QLatin1String("host")) {
      // Host patterns are matched against the alias (lowercased by Resolve), never against a
      // HostName taken earlier.
      active = MatchList(state.Alias, args);
      state.Block = where + QStringLiteral(": Host ") + rest;
      continue;
    }
    if (keyword == QLatin1String("match")) {
      active = MatchCriteria(args, state);
      state.Block = where + QStringLiteral(": Match ") + rest;
      continue;
    }
    // Lines before the first Host or Match apply, because Resolve starts with active true.
    if (!active || args.isEmpty())
      continue;
    if (keyword == QLatin1String("include")) {
      if (depth >= MaxIncludeDepth)
        throw Exception(QStringLiteral("%1: Include goes deeper than %2 files.")
                            .arg(where)
                            .arg(MaxIncludeDepth));
      for (const QString& arg : args) {
        QString pattern = ExpandTokens(arg, state.Alias, state.User);
        // A relative Include is taken from ~/.ssh; wildcards work only in the file-name part, and
        // matching files are read in name order.
        if (QFileInfo(pattern).isRelative())
          pattern = HomeFolder() + QStringLiteral("/.ssh/") + pattern;
        const QFileInfo info(pattern);
        QDir dir(info.path());
        const QStringList names =
            dir.entryList(QStringList{info.fileName()}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& name : names)
          ReadFile(dir.filePath(name), state, active, depth + 1);
      }
      continue;
    }
    // Only the first argument counts, except for ProxyJump, which keeps the whole rest of the
    // line.
    const QString value = args.first();
    if (keyword == QLatin1String("hostname") && !state.HasHostName) {
      state.HasHostName = true;
      // HostName tokens see the alias and no remote user.
      state.Result.HostName = ExpandTokens(value, state.Alias, QString());
      state.Took();
    } else if (keyword == QLatin1String("port") && !state.HasPort) {
      bool ok = false;
      const int port = value.toInt(&ok);
      // Only the first Port is checked, since later Port lines are passed over unread.
      if (!ok || port <= 0 || port > 65535)
        throw Exception(QStringLiteral("%1: \"%2\" is no port number.").arg(where, value));
      state.HasPort = true;
      state.Result.Port = port;
      state.Took();
    } else if (keyword == QLatin1String("user") && !state.HasUser) {
      state.HasUser = true;
      state.Result.User = value;
      state.Took();
    } else if (keyword == QLatin1String("identityfile")) {
      state.Result.IdentityFiles << value;
      state.Took();
    } else if (keyword == QLatin1String("proxyjump") && !state.HasJump) {
      state.HasJump = true;
      state.Result.ProxyJump = rest;
      state.Took();
    }
  }
  state.Block = savedBlock;
}

TSshHostConfig TSshConfig::Resolve(const QString& host, const QString& user) const {
  TState state;
  state.Alias = host.toLower();
  state.User = user;
  if (Exists()) {
    // As ssh: a file someone else may change could send the tunnel anywhere.
    struct stat st {};
    // Refuses a file owned by anyone but the user or root, or writable by group or others (mode
    // bits 022). When stat fails, this check is skipped.
    if (::stat(QFile::encodeName(FFileName).constData(), &st) == 0 &&
        ((st.st_uid != ::getuid() && st.st_uid != 0) || (st.st_mode & 022)))
      throw Exception(QStringLiteral("Bad owner or permissions on %1: only you may change it "
                                     "(chmod 600 %1), so it is not used.")
                          .arg(DisplayName(FFileName)));
    ReadFile(FFileName, state, true, 0);
  }
  TSshHostConfig& r = state.Result;
  // Tokens of key names see the final host and user, as in ssh.
  const QString finalHost = r.HostName.isEmpty() ? host : r.HostName;
  const QString finalUser = !user.isEmpty()     ? user
                            : !r.User.isEmpty() ? r.User
                                                : TSshConfig::LocalUserName();
  for (QString& file : r.IdentityFiles) {
    file = ExpandTokens(file, finalHost, finalUser);
    // A relative IdentityFile is taken from the home folder, unlike an Include, which is taken
    // from ~/.ssh.
    if (QFileInfo(file).isRelative())
      file = HomeFolder() + u'/' + file;
  }
  return r;
}
