#include "GprsPppFiles.h"

#include "V730Exception.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

const QString kUser = QStringLiteral("user ");
const QString kRemoteName = QStringLiteral("remotename ");
const QString kConnect = QStringLiteral("connect 'chat ");
const QString kApnLine = QStringLiteral("OK AT+CGDCONT=1,\"IP\",");
const QString kRadioAuth = QStringLiteral("OK AT\\^SGAUTH=1,2");
const QString kMask = QStringLiteral("******");

// Whether the line begins with the prefix after its leading blanks.
bool startsWith(const QString& line, const QString& prefix)
{
    qsizetype at = 0;
    while (at < line.size() && (line[at] == u' ' || line[at] == u'\t'))
        ++at;
    return QStringView(line).mid(at).startsWith(prefix);
}

QString rest(const QString& line, const QString& prefix)
{
    return line.trimmed().mid(prefix.size());
}

int find(const QStringList& lines, const QString& prefix)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (startsWith(lines[i], prefix))
            return i;
    }
    return -1;
}

int findContaining(const QStringList& lines, const QString& text)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(text))
            return i;
    }
    return -1;
}

// A script path the daemon would run as named: absolute, without "." or
// ".." elements.
bool isPlainAbsolutePath(const QString& path)
{
    if (!path.startsWith(u'/'))
        return false;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return !parts.isEmpty() &&
           std::none_of(parts.begin(), parts.end(), [](const QString& p) { return p == u"." || p == u".."; });
}

// A blank between the words of a secrets file, a line break included.
bool isSecretsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// Where a word of a secrets file that begins at from ends, read as the daemon
// reads its words: blanks (line breaks too) end a word only outside quotes
// (" or '), and "\" takes the next character as it stands, inside quotes too.
// A quote left open runs to the end of the text.
qsizetype secretsWordEnd(const QString& text, qsizetype from)
{
    QChar quote;
    qsizetype at = from;
    for (; at < text.size(); ++at) {
        const QChar c = text[at];
        if (c == u'\\') {
            ++at;
        } else if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (isSecretsBlank(c)) {
            break;
        }
    }
    return std::min(at, text.size());
}

// Calls word(index, begin, end) for every word of the secrets text, read as
// the daemon reads its entries: an entry begins with the first word on a
// line; a "#" where a word would begin comments out the rest of its line; a
// quoted or escaped word may run over a line break. The index counts the
// words of the entry, from 0.
template <typename TWord>
void forEachSecretsWord(const QString& text, TWord word)
{
    qsizetype at = 0;
    int index = 0;
    for (;;) {
        while (at < text.size()) {
            const QChar c = text[at];
            if (c == u'\n') {
                index = 0;
                ++at;
            } else if (isSecretsBlank(c)) {
                ++at;
            } else if (c == u'#') {
                while (at < text.size() && text[at] != u'\n')
                    ++at;
            } else {
                break;
            }
        }
        if (at >= text.size())
            return;
        const qsizetype end = secretsWordEnd(text, at);
        word(index++, at, end);
        at = end;
    }
}

// Whether a line written after these lines would be read as part of their
// last word: an open quote or a "\" before the last line break carries the
// word on.
bool carriedOn(const QStringList& lines)
{
    const QString text = lines.join(u'\n') + u'\n';
    bool carried = false;
    forEachSecretsWord(text, [&](int, qsizetype, qsizetype end) { carried = end >= text.size(); });
    return carried;
}

QString joined(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines) {
        if (!line.isEmpty())
            text += line + u'\n';
    }
    return text;
}

} // namespace

QStringList TGprsPppFiles::SplitLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(u'\n');
    if (text.endsWith(u'\n'))
        lines.removeLast();
    // Every trailing CR goes: one kept before the LF written would end the
    // line there when read again, changing a line this class does not own.
    for (QString& line : lines) {
        while (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

void TGprsPppFiles::Load(const QString& peerName, bool twoSlots, const TReader& read)
{
    m_twoSlots = twoSlots;
    m_files = {};
    m_slots = {};
    m_positions = {};
    chap().Path = QString::fromLatin1(kChapSecrets);
    pap().Path = QString::fromLatin1(kPapSecrets);
    chap().Secrets = pap().Secrets = true;
    for (TFile* file : {&chap(), &pap()}) {
        file->LastText = read(file->Path);
        file->Lines = SplitLines(file->LastText);
    }
    const QString peers = QStringLiteral("/etc/ppp/peers/");
    peer(0).Path = peers + peerName;
    peer(1).Path = peers + peerName + u'2';
    loadSlot(0, read);
    if (twoSlots)
        loadSlot(1, read);
    else
        peer(1).Path.clear();
}

void TGprsPppFiles::loadSlot(int slot, const TReader& read)
{
    TFile& peerFile = peer(slot);
    peerFile.LastText = read(peerFile.Path);
    peerFile.Lines = SplitLines(peerFile.LastText);
    TPositions& at = m_positions[size_t(slot)];
    TSlot& values = m_slots[size_t(slot)];
    at.User = find(peerFile.Lines, kUser);
    if (at.User >= 0)
        values.User = rest(peerFile.Lines[at.User], kUser).trimmed();
    at.RemoteName = find(peerFile.Lines, kRemoteName);
    const QString remoteName = at.RemoteName >= 0 ? rest(peerFile.Lines[at.RemoteName], kRemoteName).trimmed()
                                                  : QString();
    const int connect = find(peerFile.Lines, kConnect);
    if (connect < 0)
        throw EVX730Excetion(QStringLiteral("Неизвестный сценарий установки соединения."));
    const QStringList words = rest(peerFile.Lines[connect], kConnect).split(u' ', Qt::SkipEmptyParts);
    const QString script = words.isEmpty() ? QString() : QString(words.last()).remove(u'\'');
    // A script that is one of the other files would be rewritten twice, the
    // later upload losing the other's lines.
    const bool otherFile = script == chap().Path || script == pap().Path || script == peer(0).Path ||
                           script == peer(1).Path;
    if (!isPlainAbsolutePath(script) || otherFile)
        throw EVX730Excetion(QStringLiteral("Неизвестный сценарий обмена с модемом."));

    TFile& chatFile = chat(slot);
    chatFile.Path = script;
    chatFile.LastText = read(script);
    chatFile.Lines = SplitLines(chatFile.LastText);
    at.Apn = find(chatFile.Lines, kApnLine);
    if (at.Apn < 0)
        throw EVX730Excetion(QStringLiteral("Неизвестный сценарий обмена с модемом."));
    values.Apn = rest(chatFile.Lines[at.Apn], kApnLine).trimmed().remove(u'"');
    values.RadioAuth = findContaining(chatFile.Lines, kRadioAuth) >= 0;
    if (!values.User.isEmpty())
        findPassword(slot, remoteName);
}

void TGprsPppFiles::findPassword(int slot, const QString& remoteName)
{
    TPositions& at = m_positions[size_t(slot)];
    const QString& user = m_slots[size_t(slot)].User;
    QString key = user + QStringLiteral(" *");
    at.Chap = find(chap().Lines, key);
    if (at.Chap < 0 && !remoteName.isEmpty()) {
        key = user + u' ' + remoteName;
        at.Chap = find(chap().Lines, key);
    }
    if (at.Chap >= 0)
        m_slots[size_t(slot)].Password = rest(chap().Lines[at.Chap], key).trimmed();
    at.Pap = find(pap().Lines, key);
    // One line found by both slots' keys belongs to slot 1: slot 2 then
    // appends a line of its own and removes none.
    if (slot == 1) {
        if (at.Chap == m_positions[0].Chap)
            at.Chap = -1;
        if (at.Pap == m_positions[0].Pap)
            at.Pap = -1;
    }
}

void TGprsPppFiles::validate(int slot, const TSlot& values)
{
    const auto refuse = [slot](const char16_t* field) {
        throw EVX730Excetion(QStringLiteral("Слот %1: недопустимые символы в поле \"%2\".")
                                 .arg(slot + 1)
                                 .arg(QString::fromUtf16(field)));
    };
    static const QRegularExpression apn(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._-]*")));
    if (!apn.match(values.Apn).hasMatch())
        refuse(u"Точка доступа (APN)");
    const auto plain = [](const QString& text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) {
            return c.unicode() > 0x20 && c.unicode() < 0x7F && c != u'"' && c != u'\'' && c != u'\\' && c != u'#';
        });
    };
    if (!plain(values.User))
        refuse(u"Имя пользователя");
    if (!plain(values.Password))
        refuse(u"Пароль");
}

void TGprsPppFiles::put(TFile& file, int& position, const QString& line)
{
    if (position >= 0 && position < file.Lines.size()) {
        file.Lines[position] = line;
        return;
    }
    file.Lines.append(line);
    position = int(file.Lines.size()) - 1;
}

void TGprsPppFiles::remove(TFile& file, int& position)
{
    if (position >= 0 && position < file.Lines.size())
        file.Lines[position].clear();
    position = -1;
}

void TGprsPppFiles::compact(TFile& file)
{
    std::vector<int*> owned;
    for (TPositions& at : m_positions) {
        if (&file == &chap())
            owned.push_back(&at.Chap);
        else if (&file == &pap())
            owned.push_back(&at.Pap);
    }
    for (int slot = 0; slot < 2; ++slot) {
        TPositions& at = m_positions[size_t(slot)];
        if (&file == &peer(slot)) {
            owned.push_back(&at.User);
            owned.push_back(&at.RemoteName);
        } else if (&file == &chat(slot)) {
            owned.push_back(&at.Apn);
        }
    }
    QStringList kept;
    std::vector<int> moved(size_t(file.Lines.size()), -1);
    for (int i = 0; i < file.Lines.size(); ++i) {
        if (file.Lines[i].isEmpty())
            continue;
        moved[size_t(i)] = int(kept.size());
        kept.append(file.Lines[i]);
    }
    for (int* position : owned) {
        if (*position >= 0)
            *position = *position < int(moved.size()) ? moved[size_t(*position)] : -1;
    }
    file.Lines = kept;
}

QList<TGprsPppFiles::TChange> TGprsPppFiles::Write(const TSlot& slot1, const TSlot& slot2)
{
    TSlot s1 = slot1;
    TSlot s2 = m_twoSlots ? slot2 : TSlot();
    for (TSlot* s : {&s1, &s2}) {
        s->Apn = s->Apn.trimmed();
        s->User = s->User.trimmed();
        s->Password = s->Password.trimmed();
    }
    validate(0, s1);
    if (m_twoSlots)
        validate(1, s2);
    // Both peers may name one chat script: its APN and radio authentication
    // lines then serve both slots, and differing values would leave one slot's
    // edit lost while the write reports success.
    const auto chatLines = [](const TSlot& s) {
        const bool auth = s.RadioAuth && !s.User.isEmpty();
        return QStringList{s.Apn, auth ? s.User : QString(), auth ? s.Password : QString()};
    };
    if (m_twoSlots && chat(0).Path == chat(1).Path && chatLines(s1) != chatLines(s2))
        throw EVX730Excetion(QStringLiteral("Слоты 1 и 2 используют один сценарий обмена с модемом (%1): точка "
                                            "доступа (APN) и авторизация в радиосети должны совпадать.")
                                 .arg(chat(0).Path));

    const auto files = m_files;
    const auto positions = m_positions;
    TPositions& p1 = m_positions[0];
    TPositions& p2 = m_positions[1];
    const bool shared = m_twoSlots && s1.User == s2.User && s1.Password != s2.Password;
    const QString line1 = s1.User + (shared ? QStringLiteral(" sim1 ") : QStringLiteral(" * ")) + s1.Password;
    const QString line2 = s2.User + (shared ? QStringLiteral(" sim2 ") : QStringLiteral(" * ")) + s2.Password;
    if (shared) {
        put(chap(), p1.Chap, line1);
        put(pap(), p1.Pap, line1);
        put(peer(0), p1.RemoteName, QStringLiteral("remotename  sim1 "));
        put(chap(), p2.Chap, line2);
        put(pap(), p2.Pap, line2);
        put(peer(1), p2.RemoteName, QStringLiteral("remotename  sim2 "));
    } else {
        remove(peer(0), p1.RemoteName);
        if (m_twoSlots)
            remove(peer(1), p2.RemoteName);
        if (!s1.User.isEmpty() && !s1.Password.isEmpty()) {
            put(chap(), p1.Chap, line1);
            put(pap(), p1.Pap, line1);
        } else {
            remove(chap(), p1.Chap);
            remove(pap(), p1.Pap);
        }
        if (m_twoSlots && !s2.User.isEmpty() && !s2.Password.isEmpty() && s2.User != s1.User) {
            put(chap(), p2.Chap, line2);
            put(pap(), p2.Pap, line2);
        } else if (m_twoSlots) {
            remove(chap(), p2.Chap);
            remove(pap(), p2.Pap);
        }
    }
    const int slotCount = m_twoSlots ? 2 : 1;
    for (int slot = 0; slot < slotCount; ++slot) {
        const TSlot& s = slot == 0 ? s1 : s2;
        TPositions& at = m_positions[size_t(slot)];
        if (!s.User.isEmpty())
            put(peer(slot), at.User, kUser + s.User);
        else
            remove(peer(slot), at.User);
        TFile& script = chat(slot);
        put(script, at.Apn, kApnLine + u'"' + s.Apn + u'"');
        if (s.RadioAuth && !s.User.isEmpty()) {
            const QString auth = kRadioAuth + QStringLiteral(",\"") + s.User + QStringLiteral("\",\"") + s.Password + u'"';
            // After the APN line this slot owns, not the first one holding its
            // text: a commented-out copy above it would take the line, and the
            // inserted line would then shift the remembered APN position onto
            // it, so the next write would leave two APN lines.
            const int apn = at.Apn;
            if (apn + 1 < script.Lines.size() && script.Lines[apn + 1].contains(kRadioAuth))
                script.Lines[apn + 1] = auth;
            else
                script.Lines.insert(apn + 1, auth);
        } else {
            for (QString& line : script.Lines) {
                if (line.contains(kRadioAuth))
                    line.clear();
            }
        }
    }

    QList<TChange> changes;
    const int order[] = {0, 1, 3, 2, 5, 4};
    for (int index : order) {
        if (index >= fileCount())
            continue;
        TFile& file = m_files[size_t(index)];
        compact(file);
        const QString text = joined(file.Lines);
        const bool sentAlready = std::any_of(changes.begin(), changes.end(),
                                             [&file](const TChange& change) { return change.Path == file.Path; });
        if (text != file.LastText && !sentAlready)
            changes.append({file.Path, text, MaskPasswords(file.LastText, file.Secrets),
                            MaskPasswords(text, file.Secrets)});
    }
    // The daemon would read an entry that a line above carries on (an open
    // quote, a "\" before the break) as words of that line's entry, and the
    // slot would dial without its password.
    for (TFile* file : {&chap(), &pap()}) {
        for (const TPositions& at : m_positions) {
            const int line = file == &chap() ? at.Chap : at.Pap;
            if (line >= 0 && carriedOn(file->Lines.mid(0, line))) {
                const QString path = file->Path;
                m_files = files;
                m_positions = positions;
                throw EVX730Excetion(QStringLiteral("Файл %1: строка перед записью пароля не завершена (кавычка не "
                                                    "закрыта или в конце стоит \"\\\"), и запись прочиталась бы "
                                                    "как её продолжение. Исправьте файл на контроллере.")
                                         .arg(path));
            }
        }
    }
    m_slots[0] = s1;
    if (m_twoSlots)
        m_slots[1] = s2;
    return changes;
}

void TGprsPppFiles::MarkWritten(const QString& path)
{
    for (TFile& file : m_files) {
        if (!file.Path.isEmpty() && file.Path == path)
            file.LastText = joined(file.Lines);
    }
}

namespace {

// The secrets text (client server secret [addresses] per entry) with every
// secret masked: the third word of every entry, and the third word of every
// line taken alone, since a line that an open quote or a "\" before its break
// joins to the entry above is an entry of its own to a reader of the journal.
// Both are marked on the text as it stands and the marks replaced at the end,
// each line's part of a word by a mask of its own, so that lines keep their
// breaks whichever reading joined them.
QString maskSecrets(const QString& text)
{
    std::vector<bool> masked(size_t(text.size()), false);
    const auto mark = [&](int index, qsizetype begin, qsizetype end) {
        if (index == 2)
            std::fill(masked.begin() + begin, masked.begin() + end, true);
    };
    forEachSecretsWord(text, mark);
    for (qsizetype begin = 0; begin < text.size();) {
        qsizetype end = text.indexOf(u'\n', begin);
        if (end < 0)
            end = text.size();
        forEachSecretsWord(text.mid(begin, end - begin),
                           [&](int index, qsizetype from, qsizetype to) { mark(index, begin + from, begin + to); });
        begin = end + 1;
    }
    QString result;
    result.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!masked[size_t(at)] || text[at] == u'\n')
            result += text[at];
        else if (at == 0 || !masked[size_t(at - 1)] || text[at - 1] == u'\n')
            result += kMask;
    }
    return result;
}

} // namespace

QString TGprsPppFiles::MaskPasswords(const QString& text, bool secrets)
{
    if (text.isEmpty())
        return {};
    QStringList lines = SplitLines(text);
    if (!secrets) {
        for (QString& line : lines) {
            if (!line.contains(kRadioAuth))
                continue;
            // ...,"user","password": the last quoted field, or all after the
            // command when the line has another form.
            const qsizetype last = line.lastIndexOf(QStringLiteral("\",\""));
            const qsizetype from = last > line.indexOf(kRadioAuth) ? last + 3 : line.indexOf(kRadioAuth) + kRadioAuth.size();
            line = line.left(from) + kMask + (last > 0 && from == last + 3 ? QStringLiteral("\"") : QString());
        }
    }
    const QString masked = secrets ? maskSecrets(lines.join(u'\n')) : lines.join(u'\n');
    return text.endsWith(u'\n') ? masked + u'\n' : masked;
}
