// Feeds arbitrary bytes, read as Windows-1251 text, to the import of a
// set-point file: loaded normalised, shown with the import flag and stored
// back. A stored table must import again to as many rows and store to the
// same text. Questions are answered Yes, as a user going on would.

#include "../FuzzSupport.h"
#include "SetPointTable.h"
#include "TagSetTable.h"

#include "Cp1251.h"
#include "DialogService.h"
#include "GlobalGuard.h"
#include "Globalv.h"
#include "V730MemIni.h"

#include <QDialog>

#include <cstddef>
#include <cstdint>

namespace {

class TYesPresenter final : public IDialogPresenter
{
public:
    int MessageBox(const TMessageBoxRequest& request) override
    {
        return ButtonSetAnswers(request.Flags).contains(IDYES) ? IDYES : IDOK;
    }
    int ExecDialog(QDialog&) override { return QDialog::Rejected; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TYesPresenter presenter;
    const TScopedDialogPresenter install(presenter);
    const TScopedGlobal<bool> local(LocalConfigMode, true);
    const QString text = Decode1251(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    TTagSetTable table;
    TSetPointTable::BuildColumns(table);
    TSetPointTable setPoints(table, nullptr);
    if (setPoints.ImportText(text) != TSetPointTable::TShowResult::Shown)
        return 0;
    FuzzCheck(table.GetDataSet().RecordCount() <= TSetPointTable::kMaxRows * 1000, "rows bounded by the text");
    setPoints.StoreSetPoints();
    const QString saved = MemIniToText(&setPoints.Ini());
    const int rows = table.GetDataSet().RecordCount();
    const auto resave = [&](const QString& text) {
        FuzzCheck(setPoints.ImportText(text) == TSetPointTable::TShowResult::Shown, "a stored table imports");
        setPoints.StoreSetPoints();
        return MemIniToText(&setPoints.Ini());
    };
    const QString again = resave(saved);
    FuzzCheck(table.GetDataSet().RecordCount() == rows, "the same rows again");
    FuzzCheckStableSave(saved, again, resave);
    return 0;
}
