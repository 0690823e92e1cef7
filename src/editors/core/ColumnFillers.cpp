/*
 * Fills the choices of image columns from the configuration and opens remote files through a
 * callback. The fillers append to a TImageColumnItems and do not clear it, so they can be chained,
 * as AddPlcColumnItems after FillLinkColumn. Device models are narrowed to programs that are
 * listed or in use when the program is connected. ShowPortLog turns a port into a log file name
 * and passes it to OpenRemoteFile, which needs RemoteFileOpener to be set.
 */
#include "ColumnFillers.h"

#include "FSFileList.h"
#include "Globalv.h"
#include "QVFSAdapter.h"
#include "SafePath.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730Info.h"
#include "V730Links.h"
#include "V730Property.h"
#include "V730TypeModels.h"
#include "V730TypedNodes.h"

#include <set>

TRemoteFileOpener RemoteFileOpener;

namespace {

// Program names compared without regard to case.
struct TNoCaseLess
{
    bool operator()(const QString& a, const QString& b) const { return a.compare(b, Qt::CaseInsensitive) < 0; }
};
using TProgramSet = std::set<QString, TNoCaseLess>;

TProgramSet AvailablePrograms(IV730ConfigRoot& config, TV730TypedDynList& list)
{
    TProgramSet programs;
    try {
        const QString userware = config.GetInfo()->GetUserware();
        TFileList listing(true);
        if (config.GetFSAdapter().ListDirectory(userware, listing, false)) {
            for (int i = 0; i < listing.GetCount(); ++i)
                programs.insert(listing.GetItem(i)->Name);
        }
    } catch (const EVX730AbortUserExcetion&) {
        // Passes the user's abort on; the next handler would take it for a mere missing listing.
        throw;
    } catch (const EVX730Excetion&) {
        // Without the listing only the programs in use count.
    }
    // Programs of existing nodes count even when the listing lacks them, so a model already in use
    // stays among the choices.
    for (int i = 0; i < list.GetCount(); ++i) {
        TV730TypedDynListNode* node = list.GetItem(i);
        if (node != nullptr && node->Model() != nullptr)
            programs.insert(node->Model()->ProgramName());
    }
    return programs;
}

void AddNodes(TImageColumnItems& column, TV730TypedDynList* list, int firstImage)
{
    if (list == nullptr)
        return;
    for (int i = 0; i < list->GetCount(); ++i) {
        TV730TypedDynListNode* node = list->GetItem(i);
        // The image index follows the position in the list, not the number of items added: with
        // firstImage 3 and an empty second node, the indexes are 3 and 5.
        if (node != nullptr)
            column.Add(firstImage + i, node->GetBranch(), node->Description());
    }
}

} // namespace

void TImageColumnItems::Add(int imageIndex, const QString& value, const QString& description)
{
    // The three lists must grow together, since DescriptionOf uses an index found in Values to
    // read Descriptions.
    ImageIndexes << QString::number(imageIndex);
    Values << value;
    Descriptions << description;
}

void TImageColumnItems::Clear()
{
    ImageIndexes.clear();
    Values.clear();
    Descriptions.clear();
}

QString TImageColumnItems::DescriptionOf(const QString& value) const
{
    const qsizetype index = Values.indexOf(value);
    // An unknown value is shown as itself; of equal values the first one counts.
    return index < 0 ? value : Descriptions.at(index);
}

bool FillDeviceModelColumn(TImageColumnItems& column, IV730ConfigRoot& config, TV730TypedDynList& list)
{
    TV730CustomModelList* models = list.GetModels();
    if (models == nullptr)
        return true;
    // In exclusive or local mode the programs are not looked up and every model is offered.
    const bool connected = !ExclusiveMode && !LocalConfigMode;
    TProgramSet programs;
    if (connected)
        programs = AvailablePrograms(config, list);
    for (int i = 0; i < models->GetCount(); ++i) {
        TV730CustomModel* model = models->GetModel(i);
        if (model == nullptr)
            continue;
        // A model without a program name is offered in any case.
        if (connected && !model->ProgramName().isEmpty() && programs.count(model->ProgramName()) == 0)
            continue;
        column.Add(i, model->Id(), model->Description());
    }
    return true;
}

bool FillLinkColumn(TImageColumnItems& column, TV730Config& config)
{
    TV730TypedDynList* links = config.GetLinks();
    AddNodes(column, links, 0);
    if (auto* linkList = dynamic_cast<TV730LinkList*>(links))
        linkList->GetSerialPortAliases();
    return true;
}

bool AddPlcColumnItems(TImageColumnItems& column, TV730Config& config)
{
    // Images go on from the items already there: after 4 items the first new one gets index 4.
    AddNodes(column, config.GetPlcIIs(), column.Count());
    return true;
}

int FillValueListColumn(TImageColumnItems& column, TV730ValueList* list)
{
    if (list == nullptr)
        return 0;
    // An existing list returns 1 even when it is empty; 0 means only that there was no list.
    const int count = list->GetCount();
    for (int i = 0; i < count; ++i) {
        QVariant value;
        QString caption;
        list->GetValue(i, value);
        list->GetCaption(i, caption);
        // Images go up in steps of two: items 0, 1, 2 get 0, 2, 4.
        column.Add(2 * i, VarToStr(value), caption);
    }
    return 1;
}

QString RemoteFileWindow(TRemoteFileOpening opening)
{
    return opening == TRemoteFileOpening::Viewer ? QStringLiteral("OpenFileViewer")
                                                 : QStringLiteral("OpenFileEditor");
}

void OpenRemoteFile(TRemoteFileOpening opening, const QString& file, const QString& title)
{
    // An unset opener and one that answers false are treated alike: both raise, with the window's
    // name in the message.
    if (!RemoteFileOpener || !RemoteFileOpener(opening, file, title)) {
        throw EVX730Excetion(
            QStringLiteral("Окно %1 не подключено к программе").arg(RemoteFileWindow(opening)));
    }
}

void ShowPortLog(const QString& path, const QString& caption)
{
    QString port;
    if (path.contains(u'/')) {
        // The form of port values ("/links/cfg/2") begins with "/".
        const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
        // Skipping empty parts drops the leading "/", so "/links/cfg/2" gives links, cfg, 2 and
        // the port is "2". Another first part, or "links" alone, opens nothing.
        if (parts.size() < 2 || parts.front() != QLatin1String("links"))
            return;
        port = parts.back();
    } else {
        port = path;
    }
    // The name becomes part of a controller file name.
    if (!IsSafeFileName(port))
        return;
    QString shown = caption;
    // The caller's caption wins; otherwise the link's description is used. If the link is not
    // found, the title has empty quotes.
    if (shown.isEmpty() && CurrentConfig != nullptr) {
        if (TV730TypedDynList* links = CurrentConfig->GetLinks()) {
            if (TV730TypedDynListNode* link = links->FindByName(port))
                shown = link->Description();
        }
    }
    OpenRemoteFile(TRemoteFileOpening::Viewer, QStringLiteral("/tmp/_links_cfg_%1.log").arg(port),
                   QStringLiteral("Журнал порта \"%1\"").arg(shown));
}
