#pragma once

#include "ZRVRows.h"

// The logic of the interface converter window: the two channels that a
// centre link of type 3 joins (link1 a TCP channel, link2 a serial one),
// edited in place in the program-wide channel array. Every edit is stored
// at once.
class TConverterEditor
{
public:
    enum class TReadResult
    {
        Filled,
        Failed,
        Ignored,  // a read or write of this window is running
    };

    static constexpr int kConverterExportType = 3;

    // Whether the 1-based centre link exists and is a converter.
    static bool IsConverter(int exportNumber);

    // Builds the rows of the converter. Raises EVX730Excetion when one of
    // its channel numbers is outside the channel array.
    explicit TConverterEditor(int exportNumber);

    int ExportNumber() const { return m_exportNumber; }
    // The centre link's description.
    QString Caption() const;
    const TZRVRows& Rows() const { return m_rows; }

    // Takes the row's new text and stores every row into the channels. A bad
    // number raises EConvertError naming its row; nothing is stored then and
    // the row keeps the text. False for a read-only row.
    bool SetValue(int row, const QString& text);
    // Both channels from the rows; every number is checked first. Raises as
    // SetValue, and EVX730Excetion when a channel is gone.
    void Store();
    bool Modified() const { return m_modified; }

    // ReadConfiguration, then the rows again (when the converter is still
    // there). A raised error passes on.
    TReadResult Refresh();
    // Stores the rows, then WriteConfiguration; a false answer raises
    // EVX730Excetion "Не удалось записать изменения". False when ignored.
    bool Write();
    bool Busy() const { return m_busy; }

private:
    void build();
    const TZRVRow& row(int index) const { return m_rows.at(index); }
    // Raises when the converter or one of its channels is no longer there.
    std::pair<int, int> channels() const;

    int m_exportNumber;
    TZRVRows m_rows;
    bool m_modified = false;
    bool m_busy = false;
};
