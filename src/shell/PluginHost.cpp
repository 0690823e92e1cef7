/*
 * Loads device plug-ins from shared libraries and carries calls between them and the program.
 * LoadFolder passes each candidate to loadFile, which trades function tables with the plug-in's
 * init function, wraps the table it gets in a TProjectLibAdapter and hands that to Register.
 * Register numbers the tools, and by that number a menu click reaches ToolClick and the plug-in's
 * Execute. Calls from a plug-in arrive in getValue and enableMainForm, which find the host from
 * the table's address.
 */
#include "PluginHost.h"

#include "DLLUtils.h"
#include "MainMenuModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>

#include <cstring>

// ---- TProjectLibAdapter ------------------------------------------------------

TProjectLibAdapter::~TProjectLibAdapter()
{
    // A destructor is noexcept by default, so an exception let through here would end the program.
    try {
        m_table->Release(m_table);
    } catch (...) {
    }
}

// The identifier is checked before the function pointers, since only a matching one tells that the
// table has this layout. Its text is compared, as the plug-in may hold its own copy of the string.
QString TProjectLibAdapter::TableFault(const TProjectLib* table)
{
    if (table == nullptr)
        return QStringLiteral("модуль отказался работать");
    if (table->Iid == nullptr || std::strcmp(table->Iid, PROJECTLIB_IID) != 0)
        return QStringLiteral("неизвестный интерфейс модуля");
    if (!table->Notify || !table->CanClose || !table->GetVisualDescriptions || !table->Execute || !table->Release)
        return QStringLiteral("в интерфейсе модуля не хватает функций");
    return {};
}

void TProjectLibAdapter::Notify(int code, void* data)
{
    try {
        m_table->Notify(m_table, code, data);
    } catch (...) {
    }
}

int TProjectLibAdapter::CanClose()
{
    try {
        return m_table->CanClose(m_table);
    } catch (...) {
        // A plug-in that cannot answer does not hold the program.
        return 0;
    }
}

namespace {

// Takes one tool per call; list is the QList that GetVisualDescriptions passed to the plug-in. Bad
// arguments drop that tool alone, while a null image of size 0 is accepted as no image. Caption
// and image bytes are copied, so the plug-in's buffers need not outlive the call.
extern "C" void addTool(void* list, int32_t id, const char* caption, const void* largeImage, int32_t largeSize,
                        const void* smallImage, int32_t smallSize) noexcept
{
    if (list == nullptr || caption == nullptr || largeSize < 0 || smallSize < 0
        || (largeSize > 0 && largeImage == nullptr) || (smallSize > 0 && smallImage == nullptr))
        return;
    try {
        TVisualDescription description;
        description.Id = id;
        description.Caption = QString::fromUtf8(caption);
        description.LargeImage = QByteArray(static_cast<const char*>(largeImage), largeSize);
        description.SmallImage = QByteArray(static_cast<const char*>(smallImage), smallSize);
        static_cast<QList<TVisualDescription>*>(list)->append(std::move(description));
    } catch (...) {
    }
}

} // namespace

void TProjectLibAdapter::GetVisualDescriptions(QList<TVisualDescription>& list)
{
    try {
        m_table->GetVisualDescriptions(m_table, &list, &addTool);
    } catch (...) {
    }
}

int TProjectLibAdapter::Execute(qint32 toolId)
{
    try {
        return m_table->Execute(m_table, toolId);
    } catch (...) {
        return 0;
    }
}

// ---- TPluginHost -------------------------------------------------------------

const qint32 TPluginHost::PluginHostValue = 2;

TPluginHost::TPluginHost(const QString& settingsFile, TLog log, TEnableMainForm enableMainForm)
    : m_block {{PROJECTLIBHOST_IID, &TPluginHost::getValue, &TPluginHost::enableMainForm}, this}
    , m_settingsFile(settingsFile.toUtf8())
    , m_log(std::move(log))
    , m_enableMainForm(std::move(enableMainForm))
{
}

TPluginHost::~TPluginHost() = default;

QString TPluginHost::PluginFolder()
{
    const QString install = InstallFolder();
    // The name is joined without a separator, so InstallFolder() has to end in one: "/opt/app/"
    // gives "/opt/app/Device".
    return install.isEmpty() ? QString() : install + QStringLiteral("Device");
}

TPluginHost* TPluginHost::fromTable(TProjectLibHost* table)
{
    if (table == nullptr)
        return nullptr;
    // The table is the first member of its block (standard layout).
    TPluginHost* host = reinterpret_cast<TBlock*>(table)->Host;
    return host != nullptr && &host->m_block.Table == table ? host : nullptr;
}

int32_t TPluginHost::getValue(TProjectLibHost* table, int32_t index, void** value) noexcept
{
    TPluginHost* host = fromTable(table);
    if (host == nullptr || value == nullptr)
        return -1;
    // Index 0 gives the settings file name as UTF-8 text, index 2 the address of a qint32. Another
    // index fails and leaves *value untouched.
    switch (index) {
    case 0:
        // The array stays unchanged for the host's life, so the pointer does.
        *value = const_cast<char*>(host->m_settingsFile.constData());
        return 0;
    case 2:
        *value = const_cast<qint32*>(&PluginHostValue);
        return 0;
    default:
        return -1;
    }
}

int32_t TPluginHost::enableMainForm(TProjectLibHost* table, int32_t value) noexcept
{
    TPluginHost* host = fromTable(table);
    // Values other than 0 and 1 are ignored. The handler's exceptions must end here, because
    // leaving a noexcept function would terminate the program.
    if (host != nullptr && host->m_enableMainForm && (value == 0 || value == 1)) {
        try {
            host->m_enableMainForm(value == 1);
        } catch (...) {
        }
    }
    return -1;
}

QString TPluginHost::refusal(const QString& file)
{
    const QFileInfo info(file);
    // isFile() follows links and is true for a link to a regular file, so links need their own
    // test.
    if (info.isSymLink() || !info.isFile())
        return QStringLiteral("не обычный файл");
    if (info.permissions() & QFileDevice::WriteOther)
        return QStringLiteral("файл доступен для записи всем");
    return {};
}

void TPluginHost::LoadFolder(const QString& folder)
{
    const QFileInfo folderInfo(folder);
    if (folder.isEmpty() || !folderInfo.isDir())
        return;
    if (folderInfo.permissions() & QFileDevice::WriteOther) {
        m_log(QStringLiteral("Модули из папки %1 не загружены: папка доступна для записи всем.").arg(folder));
        return;
    }
    const QDir dir(folderInfo.absoluteFilePath());
    // Hidden and System add dot files and special files to the list; a broken link or a pipe named
    // "*.so" thus reaches refusal() and is logged instead of going unnoticed.
    const QStringList names = dir.entryList({QStringLiteral("*.so")},
                                            QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names)
        loadFile(dir.absoluteFilePath(name));
}

void TPluginHost::loadFile(const QString& file)
{
    const auto skip = [&](const QString& reason) {
        m_log(QStringLiteral("Модуль %1 пропущен: %2.").arg(file, reason));
    };
    QString reason = refusal(file);
    if (!reason.isEmpty())
        return skip(reason);
    TDllHandle dll = LoadDllOnce(file);
    if (dll == nullptr)
        return skip(QStringLiteral("файл не загружается"));
    const auto init = reinterpret_cast<TProjectLibInitProc>(dll->resolve(PROJECTLIB_INIT_NAME));
    if (init == nullptr)
        return skip(QStringLiteral("нет функции ProjectLibInit"));
    TProjectLib* table = nullptr;
    try {
        // The application object goes as an opaque handle.
        init(Table(), static_cast<void*>(QCoreApplication::instance()), &table);
    } catch (...) {
        return skip(QStringLiteral("ошибка при инициализации"));
    }
    reason = TProjectLibAdapter::TableFault(table);
    if (!reason.isEmpty()) {
        // A table of a matching identifier is still released.
        if (table != nullptr && table->Iid != nullptr && std::strcmp(table->Iid, PROJECTLIB_IID) == 0
            && table->Release != nullptr) {
            try {
                table->Release(table);
            } catch (...) {
            }
        }
        return skip(reason);
    }
    Register(std::make_unique<TProjectLibAdapter>(table));
}

// Puts both images into one icon, from which Qt picks by the size needed. Empty or undecodable
// data is passed over, so the icon can be null.
QIcon TPluginHost::toolIcon(const TVisualDescription& description)
{
    QIcon icon;
    for (const QByteArray* data : {&description.LargeImage, &description.SmallImage}) {
        QImage image;
        if (!data->isEmpty() && image.loadFromData(*data))
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void TPluginHost::Register(std::unique_ptr<IProjectLib> lib)
{
    QList<TVisualDescription> tools;
    lib->GetVisualDescriptions(tools);
    TLibraryElement element;
    element.Lib = std::move(lib);
    for (const TVisualDescription& tool : tools) {
        // Indexes run on across plug-ins and are not reused: 3 tools of the first get 0 to 2, and
        // the second starts at 3. The menu action holds the number, not a pointer, so a click
        // after the plug-in has gone finds no owner.
        const int index = m_nextIndex++;
        element.Indexes.append(index);
        element.Ids.append(tool.Id);
        element.Captions.append(tool.Caption);
        if (m_menu != nullptr) {
            TMenuItemDef def;
            def.Name = QStringLiteral("PluginTool%1").arg(index);
            def.Caption = tool.Caption;
            def.Icon = toolIcon(tool);
            m_menu->AddItem(MenuCaption::Tools, def, [this, index] { ToolClick(index); });
        }
    }
    m_plugins.push_back(std::move(element));
}

bool TPluginHost::ToolClick(int index)
{
    for (const TLibraryElement& element : m_plugins) {
        // The position found selects the plug-in's own id: with Indexes {3, 4}, index 4 is at 1
        // and runs Ids[1]. True means an owner was found, whatever Execute returned.
        const qsizetype at = element.Indexes.indexOf(index);
        if (at >= 0) {
            element.Lib->Execute(element.Ids[at]);
            return true;
        }
    }
    return false;
}

void TPluginHost::NotifyAll(int code)
{
    for (const TLibraryElement& element : m_plugins) {
        // Register accepts other IProjectLib objects besides the guarded adapter, so exceptions
        // are caught here too and the plug-ins that follow are still notified.
        try {
            element.Lib->Notify(code, nullptr);
        } catch (...) {
        }
    }
}

bool TPluginHost::AskClose()
{
    while (!m_plugins.empty()) {
        int answer = 0;
        try {
            answer = m_plugins.front().Lib->CanClose();
        } catch (...) {
        }
        if (answer != 0)
            return false;
        // Destroying the element releases the plug-in at once, even if a later one refuses: when B
        // of A, B and C refuses, B and C remain.
        m_plugins.erase(m_plugins.begin());
    }
    return true;
}
