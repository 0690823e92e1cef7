/*
 * Shows preset access points in a read-only table and hands the chosen one to a property. The
 * editor registered with the model host calls SelectAccessPoint, which loads the presets, runs the
 * dialog and copies the chosen point out through Chosen. A table row number is also the index in
 * m_points, so the table must keep the order of the list.
 */
#include "FormAccessPointSelector.h"

#include "DialogService.h"
#include "V730ModelHost.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmAccessPointSelector::TfrmAccessPointSelector(QWidget* owner, const QList<TAccessPoint>& points)
    : QDialog(owner), m_points(points), m_grid(new QTableWidget(int(points.size()), 4, this))
{
    setObjectName(QStringLiteral("frmAccessPointSelector"));
    setWindowTitle(QStringLiteral("Стандартные точки доступа"));
    resize(420, 154);
    m_grid->setObjectName(QStringLiteral("grdPoints"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Имя"), QStringLiteral("Точка доступа"),
                                       QStringLiteral("Пользоавтель"), QStringLiteral("Пароль")});
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    for (int row = 0; row < points.size(); ++row) {
        const TAccessPoint& p = points[row];
        // The order must match the header labels above. The table takes ownership of the items
        // created from these texts.
        const QString cells[] = {p.Name, p.Apn, p.User, p.Password};
        for (int column = 0; column < 4; ++column)
            m_grid->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    // The four columns share the dialog's small width.
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The first preset is current from the start, so OK without a click returns it. With an empty
    // list there is no current row and Chosen answers false.
    if (!points.isEmpty())
        m_grid->selectRow(0);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnOK"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_grid, 1);
    layout->addWidget(buttons);
}

bool TfrmAccessPointSelector::Chosen(TAccessPoint& point) const
{
    const int row = m_grid->currentRow();
    // On false the caller's point is left untouched.
    if (row < 0 || row >= m_points.size())
        return false;
    point = m_points[row];
    return true;
}

bool SelectAccessPoint(QWidget* owner, TAccessPoint& point)
{
    TfrmAccessPointSelector dialog(owner, LoadAccessPoints(AccessPointsFile()));
    // The row is read only after OK, so Cancel leaves the point unchanged. OK on an empty table
    // counts as no choice as well.
    return CurrentDialogPresenter().ExecDialog(dialog) == QDialog::Accepted && dialog.Chosen(point);
}

void RegisterAccessPointSelector()
{
    ModelHost().RegisterEditor(QStringLiteral("TfrmAccessPointSelector"),
                               [](TV730CustomProperty& property, QObject* owner) {
                                   // For a property of another type the cast gives null and the
                                   // dialog does not open. An owner that is not a widget leaves
                                   // the dialog without a parent.
                                   auto* apn = dynamic_cast<TV730APNProperty*>(&property);
                                   TAccessPoint point;
                                   if (apn && SelectAccessPoint(qobject_cast<QWidget*>(owner), point))
                                       apn->Choose(point);
                               });
}
