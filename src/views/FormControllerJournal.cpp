/*
 * Shows one controller journal in a grid under a strip with the controller's name and the time of
 * opening. The journal object reads the data and owns the model; each reset of that model makes
 * the window hide and fit its columns anew. Open has to succeed before the window is of use, and
 * ShowControllerJournal destroys the window when it does not. Refresh and Write are passed on to
 * the journal.
 */
#include "FormControllerJournal.h"

#include "ChildCloseRule.h"
#include "ColumnFit.h"
#include "DialogService.h"
#include "FormSelectDate.h"
#include "Globalv.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

TForm12::TForm12(int kind, TV730Config* config, QWidget* parent)
    : QWidget(parent),
      StancName(new QLabel(this)),
      Panel3(new QLabel(this)),
      dxDBGrid1(new QTableView(this)),
      m_journal(kind, config)
{
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("Журнал"));
    StancName->setObjectName(QStringLiteral("StancName"));
    Panel3->setObjectName(QStringLiteral("Panel3"));
    for (QLabel* panel : {StancName, Panel3}) {
        // A label does not paint its own background by default; without this the gray set in the
        // palette would not show.
        panel->setAutoFillBackground(true);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, Qt::gray);
        palette.setColor(QPalette::WindowText, Qt::white);
        panel->setPalette(palette);
        QFont font = panel->font();
        font.setBold(true);
        panel->setFont(font);
        panel->setContentsMargins(6, 0, 6, 0);
        panel->setFixedHeight(25);
    }
    Panel3->setFixedWidth(168);
    Panel3->setAlignment(Qt::AlignCenter);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(1);
    header->addWidget(StancName, 1);
    header->addWidget(Panel3);

    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    dxDBGrid1->setModel(&m_journal.Model());
    dxDBGrid1->verticalHeader()->hide();
    dxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dxDBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::SelectedClicked);
    dxDBGrid1->horizontalHeader()->setStretchLastSection(true);
    // Must not exceed the 20 pixels that showColumns gives to column 0, or the header would widen
    // that column.
    dxDBGrid1->horizontalHeader()->setMinimumSectionSize(20);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(dxDBGrid1, 1);

    m_journal.SetOwner(this);
    // Set before Open, so that the journal can ask for a day while it loads. No value means the
    // user cancelled.
    m_journal.AskDay = [this]() -> std::optional<QDate> {
        TForm14 picker(this);
        if (CurrentDialogPresenter().ExecDialog(picker) != QDialog::Accepted)
            return std::nullopt;
        return picker.Date();
    };
    // Connected before the first load, so that the reset it causes already lays out the columns.
    connect(&m_journal.Model(), &QAbstractItemModel::modelReset, this, &TForm12::showColumns);
}

bool TForm12::Open(const QString& caption)
{
    Panel3->setText(DateTimeToShortText(TDateTime::Now()));
    // The window takes no input while the journal is read. After a failure it stays disabled,
    // since the caller is to drop it.
    setEnabled(false);
    if (!m_journal.Open())
        return false;
    setEnabled(true);
    StancName->setText(TControllerJournal::ControllerName());
    setWindowTitle(m_journal.Caption(caption));
    return true;
}

// Visibility is set afresh for each column, so one hidden by an earlier reset comes back when the
// model shows it again. Column 0 keeps a fixed narrow width and the others follow their contents.
void TForm12::showColumns()
{
    const TJournalTableModel& model = m_journal.Model();
    for (int column = 0; column < model.columnCount(); ++column)
        dxDBGrid1->setColumnHidden(column, !model.ColumnShown(column));
    if (model.columnCount() == 0)
        return;
    dxDBGrid1->setColumnWidth(0, 20);
    for (int column = 1; column < model.columnCount(); ++column)
        FitColumnToContents(*dxDBGrid1, column);
}

void TForm12::Refresh()
{
    m_journal.Refresh();
}

void TForm12::Write()
{
    // An open editor hands its text to the row first.
    if (QWidget* focused = QApplication::focusWidget(); focused && dxDBGrid1->viewport()->isAncestorOf(focused))
        setFocus();
    m_journal.Write();
}

void TForm12::closeEvent(QCloseEvent* event)
{
    if (DecideChildClose(true, false) == TChildCloseStep::Refuse)
        event->ignore();
    else
        event->accept();
}

QWidget* ShowControllerJournal(int kind, const QString& caption)
{
    // Held by a unique_ptr so that a failed Open destroys the window; release then hands it, still
    // without a parent, to the caller.
    auto window = std::make_unique<TForm12>(kind, CurrentConfig);
    if (!window->Open(caption))
        return nullptr;
    return window.release();
}
