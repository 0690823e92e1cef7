#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// The point-to-point daemon's files that carry the controller's GPRS
// access: a peer file per SIM slot, the modem chat script each peer names,
// and the CHAP and PAP secrets. Only the lines that hold a slot's user,
// remote name, APN, radio authentication and password are this class's;
// every other line stays as it was and where it was. Lines are split at LF
// (trailing CRs dropped) and written LF with a final LF.
class TGprsPppFiles
{
public:
    // What a slot is set to.
    struct TSlot
    {
        QString Apn;
        QString User;
        QString Password;
        bool RadioAuth = false;
    };
    // A file whose text the last write changed: the text to upload and, for
    // the journal, the previous and the new text with every password masked.
    struct TChange
    {
        QString Path;
        QString Text;
        QString MaskedBefore;
        QString MaskedAfter;
    };
    // The text of a controller file; empty when it cannot be read.
    using TReader = std::function<QString(const QString& path)>;

    static constexpr char kChapSecrets[] = "/etc/ppp/chap-secrets";
    static constexpr char kPapSecrets[] = "/etc/ppp/pap-secrets";

    // Reads the peers (the second one only with two slots), their chat
    // scripts and the secrets. Raises "Неизвестный сценарий установки
    // соединения." for a peer without a connect line and "Неизвестный
    // сценарий обмена с модемом." for a chat script path that is not a plain
    // absolute path, one that names a peer or a secrets file, or a script
    // without its APN line.
    void Load(const QString& peerName, bool twoSlots, const TReader& read);

    bool TwoSlots() const { return m_twoSlots; }
    // Slot 0 or 1 as read.
    const TSlot& Slot(int slot) const { return m_slots[size_t(slot)]; }

    // Puts the values into the lines and returns the files whose text
    // differs from the text last read or written. Raises, changing nothing,
    // for a value that would not stay one field of its line: an APN of
    // other than Latin letters, digits, ".", "-", "_"; a user or password
    // with a blank, a control or non-ASCII character, a quote, "\" or "#".
    // The message names the slot and the field, never the value. Raises too,
    // naming the file, when a secrets entry would follow a line that an open
    // quote or a final "\" carries on into it.
    QList<TChange> Write(const TSlot& slot1, const TSlot& slot2);
    // The file went to the controller: its text is the last written one.
    void MarkWritten(const QString& path);

    // The text with the password of every secrets entry (its third word,
    // quoted or not, as the daemon reads it) and of every radio
    // authentication line replaced by "******".
    static QString MaskPasswords(const QString& text, bool secrets);
    static QStringList SplitLines(const QString& text);

private:
    struct TFile
    {
        QString Path;
        QStringList Lines;
        QString LastText;
        bool Secrets = false;
    };
    // The positions of the lines a slot owns, -1 for none.
    struct TPositions
    {
        int User = -1;
        int RemoteName = -1;
        int Apn = -1;
        int Chap = -1;
        int Pap = -1;
    };

    TFile& peer(int slot) { return m_files[size_t(2 + 2 * slot)]; }
    TFile& chat(int slot) { return m_files[size_t(3 + 2 * slot)]; }
    TFile& chap() { return m_files[0]; }
    TFile& pap() { return m_files[1]; }
    void loadSlot(int slot, const TReader& read);
    void findPassword(int slot, const QString& remoteName);
    static void validate(int slot, const TSlot& values);
    static void put(TFile& file, int& position, const QString& line);
    static void remove(TFile& file, int& position);
    void compact(TFile& file);
    int fileCount() const { return m_twoSlots ? 6 : 4; }

    bool m_twoSlots = false;
    std::array<TFile, 6> m_files;
    std::array<TSlot, 2> m_slots;
    std::array<TPositions, 2> m_positions;
};
