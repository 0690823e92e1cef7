/*
 * Gathers a device type, a count and an edited working copy of that type's properties and tags,
 * which the caller reads back through TypeText, Count and Info once the dialog is accepted. Each
 * type choice runs cmbTypeChange, which clones the model prototype's properties into m_info and
 * hands them to two frames made on first use. UpdateInterface then ties the OK button to the
 * choice. SetTypeItems has to be called before the user can choose anything.
 */
#include "FormAddDevices.h"

#include "DeviceInfo.h"
#include "FrameTagsEditUnit.h"
#include "FrameV730PropertiesUnit.h"
#include "V730Config.h"
#include "V730FamilyModels.h"
#include "V730PropertyList.h"
#include "V730TagList.h"
#include "V730TypedNodes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <climits>

TfrmAddDevices::TfrmAddDevices(TV730Config& config, QWidget* owner)
    : QDialog(owner),
      m_config(config),
      m_info(std::make_unique<TDeviceInfo>(&config)),
      m_type(new QComboBox(this)),
      m_count(new QSpinBox(this)),
      m_body(new QStackedWidget(this)),
      m_prompt(new QLabel(QStringLiteral("Выберите модель устройства"), this)),
      m_pages(new QTabWidget(this)),
      m_buttons(new QDialogButtonBox(this))
{
    setWindowTitle(QStringLiteral("Добавить устройства "));
    resize(560, 520);
    m_type->setMaxVisibleItems(30);
    m_type->setMinimumWidth(260);
    // The lower bound of 1 means Count() can't return zero or a negative number.
    m_count->setRange(1, INT_MAX);
    m_count->setValue(1);
    m_prompt->setAlignment(Qt::AlignCenter);
    m_prompt->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_body->addWidget(m_prompt);
    m_body->addWidget(m_pages);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Тип:"), this));
    top->addWidget(m_type, 1);
    top->addWidget(new QLabel(QStringLiteral("Количество: "), this));
    top->addWidget(m_count);
    // btnOK takes the first button of the box, so a button that came ahead of this one in the
    // box's list would be enabled and disabled in its place.
    m_buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    m_buttons->addButton(QStringLiteral("&Помощь"), QDialogButtonBox::HelpRole)->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_body, 1);
    layout->addWidget(m_buttons);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        cmbTypeChange();
        UpdateInterface();
    });
    UpdateInterface();
}

// m_info is a member and dies before QWidget deletes the child widgets, so frames left to Qt would
// outlive the lists they were given.
TfrmAddDevices::~TfrmAddDevices()
{
    // The frames let go of the working copy before it goes.
    delete m_tags;
    delete m_properties;
}

QPushButton* TfrmAddDevices::btnOK() const
{
    return m_buttons->buttons().isEmpty() ? nullptr : qobject_cast<QPushButton*>(m_buttons->buttons().at(0));
}

void TfrmAddDevices::SetTypeItems(const TImageColumnItems& items)
{
    // Adding the first item to an empty combo box makes it current, which would run cmbTypeChange
    // for a type nobody chose.
    const QSignalBlocker quiet(m_type);
    m_type->clear();
    for (int i = 0; i < items.Count(); ++i)
        m_type->addItem(items.Descriptions[i], items.Values[i]);
    // Undoes that automatic choice, so TypeText() is empty and OK stays disabled until the user
    // picks a type.
    m_type->setCurrentIndex(-1);
    UpdateInterface();
}

void TfrmAddDevices::SetCount(int count)
{
    m_count->setValue(count);
}

int TfrmAddDevices::Count() const
{
    return m_count->value();
}

QString TfrmAddDevices::TypeText() const
{
    return m_type->currentIndex() < 0 ? QString() : m_type->currentData().toString();
}

void TfrmAddDevices::cmbTypeChange()
{
    TV730CustomModel* model = m_config.GetDeviceModels()->FindModel(TypeText());
    TV730TypedDynListNode* prototype = model ? model->GetPrototype() : nullptr;
    if (prototype == nullptr) {
        delete m_properties;
        m_properties = nullptr;
        return;
    }
    m_body->setCurrentWidget(m_pages);
    if (m_properties == nullptr) {
        m_properties = new TframeProperties(m_pages);
        // Inserted at 0 because the tags page may already exist when this frame is made again
        // after a choice without a prototype.
        m_pages->insertTab(0, m_properties, QStringLiteral("Устройство"));
    }
    if (m_tags == nullptr) {
        m_tags = new TframeTagsEdit(m_pages);
        m_pages->addTab(m_tags, QStringLiteral("Данные"));
    }
    // Both frames drop the previous type's lists before m_info replaces them.
    m_properties->Clear();
    m_tags->Clear();
    // A clone, so edits in the dialog leave the prototype as it was.
    m_info->SetProperties(prototype->CloneProperties());
    m_info->SetTagsSet(prototype->GetTagSet(true));
    // Done before the list goes to the frame, so the frame is filled with the changed values.
    SetChangeTimeToday(*m_info->Properties());
    m_properties->AddPropertyList(m_info->Properties());
    m_tags->BeginUpdate();
    m_tags->Clear();
    m_tags->AddTagList(&m_info->TagInfo());
    m_tags->EndUpdate();
    m_pages->setCurrentIndex(0);
}

void TfrmAddDevices::UpdateInterface()
{
    if (QPushButton* ok = btnOK())
        ok->setEnabled(!TypeText().isEmpty());
}

void TfrmAddDevices::showEvent(QShowEvent* event)
{
    UpdateInterface();
    QDialog::showEvent(event);
}
