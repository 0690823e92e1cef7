/*
 * Edits one set of ZRV settings in a window that is not modal: a rows model shows the values of
 * the settings editor and passes changed texts back to it. OK stores through the editor and then
 * closes, while Cancel and Escape just close. All these ways end in closeEvent, which cancels the
 * editor and tells the tables window whether anything was stored. The window deletes itself when
 * closed, so a pointer to it must not be kept beyond that.
 */
#include "FormZRVSettings.h"

#include "ControllerConfigRecords.h"
#include "FormZRVTables.h"
#include "HeaderPanel.h"
#include "V730ErrorBox.h"
#include "ZRVRowsModel.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

// The editor is the first member to be built. When it raises for a bad request, none of the child
// widgets has been created yet, and ShowZRVSettings shows the error.
TForm11::TForm11(const TZRVSettingsRequest& request, QWidget* owner)
    : QWidget(owner, Qt::Window),
      m_editor(std::make_unique<TZRVSettingsEditor>(request)),
      m_owner(owner),
      m_header(new THeaderPanel),
      m_grid(new QTreeView),
      m_cancel(new QPushButton(QStringLiteral("Отмена"))),
      m_ok(new QPushButton(QStringLiteral("ОК")))
{
    setObjectName(QStringLiteral("Form11"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_editor->Caption());
    resize(600, 350);
    m_header->pnlDevName()->setObjectName(QStringLiteral("StancName"));
    m_header->pnlUpdateTime()->setObjectName(QStringLiteral("Panel3"));
    m_header->SetDevNameText(Primary.HardwareType + QStringLiteral(", модель ") + Primary.HardwareModel);
    m_header->pnlUpdateTime()->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy HH:mm:ss")));

    // The model holds no rows of its own source: it asks the editor through the first function and
    // hands it edits through the second. Both capture this, which is sound because the model is a
    // child of the window.
    m_rows = new TZRVRowsModel([this]() -> const TZRVRows& { return m_editor->Rows(); },
                               [this](int row, const QString& text) { return m_editor->SetValue(row, text); }, this);
    m_rows->SetErrorReporter([this](std::exception& error) { ShowV730Error(this, error); });
    m_grid->setObjectName(QStringLiteral("dxInspector1"));
    SetUpZRVRowsView(*m_grid, *m_rows);

    m_cancel->setObjectName(QStringLiteral("Button1"));
    m_ok->setObjectName(QStringLiteral("Button2"));
    m_ok->setDefault(true);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    connect(m_ok, &QPushButton::clicked, this, &TForm11::Button2Click);
    connect(m_cancel, &QPushButton::clicked, this, &TForm11::Button1Click);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(m_header);
    layout->addWidget(m_grid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 0, 6, 0);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
}

TForm11::~TForm11() = default;

void TForm11::Button2Click()
{
    // An open cell editor hands its text over first.
    if (QWidget* cell = m_grid->indexWidget(m_grid->currentIndex()))
        QMetaObject::invokeMethod(m_grid, "commitData", Q_ARG(QWidget*, cell));
    // A refused value raises out of Store; returning before close() keeps the window open with the
    // entered values for correction.
    try {
        m_editor->Store();
    } catch (std::exception& error) {
        ShowV730Error(this, error);
        return;
    }
    close();
}

void TForm11::Button1Click()
{
    close();
}

void TForm11::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget does not close on Escape as a QDialog does, so the key is handled here.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm11::closeEvent(QCloseEvent* event)
{
    // Cancel runs on each close, also after a successful Store. Stored() then tells the tables
    // window which case it was, and that window refills its rows either way.
    m_editor->Cancel();
    if (auto* tables = qobject_cast<TZRVTables*>(m_owner))
        tables->SettingsClosed(m_editor->Stored());
    event->accept();
}

TForm11* ShowZRVSettings(const TZRVSettingsRequest& request, QWidget* owner)
{
    TForm11* window = nullptr;
    // The constructor raises when the editor refuses the request; the error is shown over the
    // owner, since there is no window of its own to show it on.
    try {
        window = new TForm11(request, owner);
    } catch (std::exception& error) {
        ShowV730Error(owner, error);
        return nullptr;
    }
    if (owner != nullptr) {
        const QPoint centre = owner->mapToGlobal(owner->rect().center());
        window->move(centre - QPoint(window->width() / 2, window->height() / 2));
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
