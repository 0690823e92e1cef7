// Feeds arbitrary bytes as the output of the workbook reader program to the
// cells and the topology import. A workbook that reads is applied to a small
// topology, whose text must then save, load and save to the same text.

#include "RIMWorkbookImport.h"

#include "V730Exception.h"
#include "V730RIMTopology.h"
#include "WorkbookCells.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QString kModel = QStringLiteral(
    "<configurator_state>"
    "<plm_net unit_id=\"1001-12\" l_address=\"1\" address_485=\"1\" l_group=\"1\" phase=\"1\"/>"
    "<plm_net unit_id=\"1002-12\" l_address=\"2\" address_485=\"2\" l_group=\"0\" phase=\"2\"/>"
    "<node node_id=\"1\" repeator1=\"1001-12\" repeator2=\"n\" repeator3=\"n\" repeator4=\"n\"/>"
    "<route route_id=\"1\" node_id=\"1\" index_r=\"0\" mask=\"1\"/>"
    "<list_route unit_id=\"1001-12\" ind_relaying=\"0\" route=\"1\"/>"
    "</configurator_state>");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RIMWorkbookImport::TSheet sheet;
    try {
        const TWorkbookCells cells(QStringLiteral("fuzz.xls"),
                                   QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
        for (int row = 0; row < cells.RowCount() && row < 4; ++row)
            for (int column = 0; column < cells.ColumnCount() && column < 8; ++column)
                cells.Cell(row, column);
        if (!cells.Cell(cells.RowCount() + 1, 0).isEmpty() || !cells.Cell(0, cells.ColumnCount()).isEmpty())
            std::abort();
        sheet = RIMWorkbookImport::ReadSheet(cells);
    } catch (const EVX730Excetion&) {
        return 0;
    }
    TRIMConfig model;
    if (!model.LoadFromXML(kModel))
        std::abort();
    RIMWorkbookImport::Apply(model, sheet);
    const QString saved = model.SaveToXML();
    TRIMConfig again;
    if (!again.LoadFromXML(saved) || again.SaveToXML() != saved)
        std::abort();
    return 0;
}
