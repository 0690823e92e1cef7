/*
 * Runs the dialog that edits a slave register map held in two tables, one per tab, with a single
 * m_map built over both. Row commands act on the page that is current when they are triggered,
 * whereas loading, the preset, import and export deal with the map as a whole. The check box
 * decides whether the input table is in use, and that state has to agree in three places: the box,
 * the map and the input frame. useInputChanged carries it from the box to the other two, and
 * LoadMap carries it from the map back to the box and the frame.
 */
#include "FormMBSlaveTagMap.h"

#include "MapDialogChrome.h"
#include "FileDialogs.h"
#include "FileUtils.h"
#include "FrameTagSet.h"
#include "DialogService.h"
#include "MessageBoxes.h"
#include "V730Config.h"
#include "V730Info.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kHoldingText = QStringLiteral(
    "HOLDING регистры доступны для чтения и записи.\r\n* Чтение, модбас-функцией - 03 (а так же функцией 04, если "
    "выбрано, что INPUT регистры не использутся).\r\n* Запись, модбас-функциями - 06, 16.");
const QString kInputText = QStringLiteral(
    "INPUT регистры доступны только для чтения модбас-функцией - 04.\r\n* Если INPUT регистры не использются, то "
    "функция 04 будет считывать HOLDING регистры.");

QLabel* infoPanel(const QString& text, QWidget* parent)
{
    // Works on a copy because replace changes the string in place; the label gets plain line feeds
    // instead of the CR LF pairs of the constants.
    auto* label = new QLabel(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), parent);
    label->setWordWrap(true);
    label->setFrameShape(QFrame::StyledPanel);
    label->setMargin(4);
    return label;
}

} // namespace

// The map takes the tables of both frames, so m_holding and m_input must stay declared before
// m_map, as members are built in declaration order.
TfrmMBSlaveTagMap::TfrmMBSlaveTagMap(QWidget* owner, TV730Config* config)
    : QDialog(owner), m_config(config), m_holding(new TfrmTagSet(this)), m_input(new TfrmTagSet(this)),
      m_map(std::make_unique<TMBSlaveMap>(m_holding->Table(), m_input->Table())), m_pages(new QTabWidget(this)),
      m_useInput(new QCheckBox(QStringLiteral("-  использовать INPUT регистры."), this))
{
    setObjectName(QStringLiteral("frmMBSlaveTagMap"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setSizeGripEnabled(true);
    for (TfrmTagSet* frame : {m_holding, m_input}) {
        // Both tables get the same columns. They are built in the table before the frame applies
        // them and loads the tags.
        TMBSlaveMap::BuildColumns(frame->Table());
        frame->ApplyColumns();
        frame->LoadTags(config);
        // The closed drop-down sets the registers the format takes.
        frame->OnPickChosen = [frame](const QString& field, const QString& item) {
            // A result of zero or less leaves RegCount as it is, as does a choice in a column
            // other than MapType. Otherwise the count is written and posted at once, so the row
            // does not stay in edit.
            const int registers = MBSlaveFormatRegisters(item);
            if (field == QLatin1String("MapType") && registers > 0) {
                frame->Table().SetFieldInteger(QStringLiteral("RegCount"), registers);
                frame->GetDataSet().Post();
            }
        };
    }

    auto* holdingPage = new QWidget(m_pages);
    holdingPage->setObjectName(QStringLiteral("TabSheetHOLDING"));
    auto* holdingLayout = new QVBoxLayout(holdingPage);
    holdingLayout->addWidget(m_holding, 1);
    holdingLayout->addWidget(infoPanel(kHoldingText, holdingPage));
    m_pages->addTab(holdingPage, QStringLiteral("HOLDING - регистры"));
    auto* inputPage = new QWidget(m_pages);
    inputPage->setObjectName(QStringLiteral("TabSheetINPUT"));
    auto* inputLayout = new QVBoxLayout(inputPage);
    inputLayout->addWidget(m_input, 1);
    inputLayout->addWidget(infoPanel(kInputText, inputPage));
    m_useInput->setObjectName(QStringLiteral("CheckBox1"));
    inputLayout->addWidget(m_useInput);
    m_pages->addTab(inputPage, QStringLiteral("INPUT - регистры"));
    m_pages->setObjectName(QStringLiteral("RzPageControl1"));
    connect(m_useInput, &QCheckBox::toggled, this, [this] { useInputChanged(); });

    QToolBar* toolbar = NewMapToolBar(this);
    const auto addAction = [toolbar](const char* caption, const char* hint, const std::function<void()>& slot) {
        return AddMapToolAction(toolbar, QString::fromUtf8(caption), QString::fromUtf8(hint), slot);
    };
    // currentPage is asked inside the action, at the click, so one button serves whichever tab is
    // open then.
    m_add = addAction("Добавить", "Добавить в конец", [this] { m_map->AddRow(currentPage(), false); });
    m_insert = addAction("Вставить", "Вставить на следующей", [this] { m_map->AddRow(currentPage(), true); });
    m_delete = addAction("Удалить", "Удалить строку", [this] { m_map->DeleteRow(currentPage()); });
    m_clear = addAction("Очистить всю таблицу", "Очистить всю таблицу", [this] { ClearTable(); });
    toolbar->addSeparator();
    auto* presetMenu = new QMenu(this);
    m_preset = presetMenu->addAction(TMBSlaveMap::kPresetItem);
    m_preset->setToolTip(QStringLiteral("Как у VX730 по умолчанию"));
    connect(m_preset, &QAction::triggered, this, [this] { Preset(); });
    auto* presetButton = new QToolButton(toolbar);
    presetButton->setObjectName(QStringLiteral("BtnPreset"));
    presetButton->setText(QStringLiteral("Предопределенные настройки"));
    presetButton->setToolTip(QStringLiteral("Предопределенные настройки"));
    presetButton->setMenu(presetMenu);
    presetButton->setPopupMode(QToolButton::InstantPopup);
    toolbar->addWidget(presetButton);
    AddMapImportExportButton(toolbar, [this] { ImportFromFile(); }, [this] { ExportToFile(); }, &m_import, &m_export);

    LayoutMapDialog(this, toolbar, m_pages);

    // An owner 1200 wide opens the dialog at 1100 with the same minimum; one 700 wide opens it at
    // 800 with a minimum of 600; without an owner it is 900 with no minimum.
    const int width = owner ? std::max(owner->window()->width() - 100, 800) : 900;
    resize(width, 520);
    setMinimumWidth(owner ? owner->window()->width() - 100 : 0);
    // The box starts unchecked and has sent no toggled signal yet, so the map and the input frame
    // are brought in line with it here.
    useInputChanged();
}

TfrmMBSlaveTagMap::~TfrmMBSlaveTagMap() = default;

TMBSlaveMap::TPage TfrmMBSlaveTagMap::currentPage() const
{
    // Relies on the order of the addTab calls: holding is tab 0 and input is tab 1. Any other
    // index counts as holding.
    return m_pages->currentIndex() == 1 ? TMBSlaveMap::pgInput : TMBSlaveMap::pgHolding;
}

void TfrmMBSlaveTagMap::useInputChanged()
{
    m_map->SetUseInputRegs(m_useInput->isChecked());
    m_input->SetFrameEnabled(m_useInput->isChecked());
}

bool TfrmMBSlaveTagMap::ask(const QString& caption, const QString& text, int icon)
{
    return MessageBoxText(this, caption, text, MB_YESNO | icon) == IDYES;
}

bool TfrmMBSlaveTagMap::LoadMap(const QString& text, bool withDescriptions)
{
    // On refusal the method returns before the check box and the input frame are touched.
    if (!m_map->LoadMap(text, withDescriptions)) {
        RefuseNewerMap(this, TMBSlaveMap::kNewerVersionText);
        return false;
    }
    // Setting the box would otherwise run useInputChanged and write into the map the flag just
    // read from it. With the signal blocked, the frame has to be enabled or disabled by hand
    // below.
    const QSignalBlocker quiet(m_useInput);
    m_useInput->setChecked(m_map->UseInputRegs());
    m_input->SetFrameEnabled(m_map->UseInputRegs());
    return true;
}

void TfrmMBSlaveTagMap::ClearTable()
{
    // A page whose table is not enabled is left alone without a question.
    if (!m_map->TableEnabled(currentPage()))
        return;
    if (ask(TMBSlaveMap::kClearCaption, TMBSlaveMap::kClearQuestion, MB_ICONWARNING))
        m_map->ClearTable(currentPage());
}

void TfrmMBSlaveTagMap::Preset()
{
    // Without a configuration or its info the class is 0, and the preset's name and map are both
    // chosen for that value.
    const int hardwareClass = m_config && m_config->GetInfo() ? m_config->GetInfo()->GetVXType() : 0;
    const QString name = TMBSlaveMap::PresetName(hardwareClass);
    // The question is asked only when there are rows to lose; a map with none takes the preset
    // straight away.
    if (m_map->RowCount() > 0
        && !ask(TMBSlaveMap::PresetCaption(name), TMBSlaveMap::PresetQuestion(name), MB_ICONWARNING))
        return;
    // Goes through this dialog's LoadMap rather than the map's own, so the check box and the input
    // page follow the preset too.
    LoadMap(TMBSlaveMap::PresetMap(hardwareClass), false);
}

void TfrmMBSlaveTagMap::ExportToFile()
{
    TFileDialogOptions options;
    options.Filter = TMBSlaveMap::kFileFilter;
    options.InitialFolder = QDir::currentPath();
    options.Open = false;
    // The overwrite question is the editor's own.
    options.ConfirmOverwrite = false;
    // A description of "Pump" proposes "Pump.modbusmap"; an empty one proposes no name rather than
    // a bare extension.
    QString fileName = m_map->Description.isEmpty() ? QString() : m_map->Description + QStringLiteral(".modbusmap");
    if (ExecuteFileDialog(this, options, fileName))
        WriteExportedMap(this, fileName, m_map->SaveMap(true));
}

void TfrmMBSlaveTagMap::ImportFromFile()
{
    TFileDialogOptions options;
    options.Filter = TMBSlaveMap::kFileFilter;
    options.InitialFolder = QDir::currentPath();
    options.Open = true;
    QString fileName;
    QString text;
    // Loading comes last, so a cancelled dialog or a failed read changes nothing. The row count
    // tells ReadImportedMap whether there are rows the import would replace.
    if (ExecuteFileDialog(this, options, fileName)
        && ReadImportedMap(this, fileName, m_map->RowCount() > 0, TMBSlaveMap::ImportQuestion(fileName), text))
        LoadMap(text, true);
}
