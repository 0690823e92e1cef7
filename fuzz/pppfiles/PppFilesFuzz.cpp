// Splits the input at "\x01" into a peer file, its chat script and the CHAP
// and PAP secrets, loads them and writes fixed values twice, the second time
// other ones over what the first wrote. Lines the window does not own stay,
// in their order (empty lines aside), and the chat script keeps as many APN
// lines as it had; the journal texts never hold the password written.

#include "../FuzzSupport.h"
#include "Cp1251.h"
#include "GprsPppFiles.h"
#include "V730Exception.h"

#include <QMap>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

const QString kPassword = QStringLiteral("Pw9sEcReT");

// The daemon's files put a keyword after blanks and tabs only; a line
// ending in blanks still begins with "user " (trimming would hide it).
bool startsWithAfterBlanks(const QString& line, const QString& prefix)
{
    qsizetype at = 0;
    while (at < line.size() && (line[at] == u' ' || line[at] == u'\t'))
        ++at;
    return QStringView(line).mid(at).startsWith(prefix);
}

const QString kApnLine = QStringLiteral("OK AT+CGDCONT=1,\"IP\",");
const QString kRadioAuth = QStringLiteral("OK AT\\^SGAUTH=1,2");

// APN lines that are not also radio authentication lines (those belong to
// the slot as such and may be replaced or removed).
qsizetype plainApnLines(const QStringList& lines)
{
    return std::count_if(lines.begin(), lines.end(), [](const QString& line) {
        return startsWithAfterBlanks(line, kApnLine) && !line.contains(kRadioAuth);
    });
}

// The slot's own APN line, the first one, is written again; every other
// stays as it was.
bool apnLineReplaced(QStringList original, const QStringList& written)
{
    const auto own = std::find_if(original.begin(), original.end(),
                                  [](const QString& line) { return startsWithAfterBlanks(line, kApnLine); });
    if (own != original.end())
        original.erase(own);
    return plainApnLines(written) == plainApnLines(original) + 1;
}

// Every kept line appears in the written lines in the same order.
bool keptInOrder(const QStringList& kept, const QStringList& written)
{
    qsizetype at = 0;
    for (const QString& line : kept) {
        while (at < written.size() && written[at] != line)
            ++at;
        if (at == written.size())
            return false;
        ++at;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = Decode1251(QByteArrayView(data, qsizetype(size)));
    QStringList parts = input.split(QChar(1));
    while (parts.size() < 4)
        parts.append(QString());
    const QMap<QString, QString> texts = {
        {QStringLiteral("/etc/ppp/peers/abc"), parts[0]},
        {QStringLiteral("/etc/ppp/chap-secrets"), parts[2]},
        {QStringLiteral("/etc/ppp/pap-secrets"), parts[3]},
    };
    TGprsPppFiles files;
    QString chatPath;
    try {
        files.Load(QStringLiteral("abc"), false, [&](const QString& path) {
            if (texts.contains(path))
                return texts.value(path);
            chatPath = path;
            return parts[1];
        });
    } catch (const EVX730Excetion&) {
        return 0;
    }
    const QString readUser = files.Slot(0).User;
    for (const TGprsPppFiles::TSlot& values : {TGprsPppFiles::TSlot{"apn.x", "fz", kPassword, true},
                                               TGprsPppFiles::TSlot{"apn.y", "fy", kPassword, true}}) {
        QList<TGprsPppFiles::TChange> changes;
        try {
            changes = files.Write(values, {});
        } catch (const EVX730Excetion&) {
            // A secrets file the daemon would read the entry into wrongly.
            continue;
        }
        for (const TGprsPppFiles::TChange& change : changes) {
            FuzzCheck(input.contains(kPassword) || !change.MaskedAfter.contains(kPassword), "no password in the journal");
            FuzzCheck(input.contains(kPassword) || !change.MaskedBefore.contains(kPassword),
                      "no password in the journal");
            FuzzCheck(!change.Text.contains(QStringLiteral("\n\n")) && change.Text.endsWith(u'\n'),
                      "LF lines, none empty");
            QString original;
            if (change.Path == QLatin1String("/etc/ppp/peers/abc"))
                original = parts[0];
            else if (change.Path == chatPath)
                original = parts[1];
            else
                original = change.Path.endsWith(QLatin1String("chap-secrets")) ? parts[2] : parts[3];
            const QStringList originalLines = TGprsPppFiles::SplitLines(original);
            const QStringList written = TGprsPppFiles::SplitLines(change.Text);
            QStringList kept;
            for (const QString& line : originalLines) {
                if (line.isEmpty())
                    continue;
                const bool owned =
                    change.Path.contains(QLatin1String("/peers/"))
                        ? startsWithAfterBlanks(line, QStringLiteral("user ")) ||
                              startsWithAfterBlanks(line, QStringLiteral("remotename "))
                    : change.Path == chatPath
                        ? line.contains(kApnLine) || line.contains(kRadioAuth)
                        : !readUser.isEmpty() && startsWithAfterBlanks(line, readUser + u' ');
                if (!owned)
                    kept.append(line);
            }
            FuzzCheck(keptInOrder(kept, written), "other lines stay in order");
            if (change.Path == chatPath)
                FuzzCheck(apnLineReplaced(originalLines, written), "the APN line is replaced, never added");
            files.MarkWritten(change.Path);
        }
    }
    return 0;
}
