/*
 * Shows the exchange log kept by the view's own model and offers its commands in a context menu.
 * The model holds the lines and the filter state; the list is only a copy that RefreshList fills
 * again. ShowLogView creates the window on demand and records it in fLogView, which the destructor
 * resets.
 */
#include "ViewLogFormUnit.h"

#include "FileDialogs.h"
#include "V730ErrorBox.h"
#include "V730Exception.h"

#include <QAction>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QVBoxLayout>

TfLogView* fLogView = nullptr;

namespace {

constexpr int kWidth = 593;
constexpr int kHeight = 396;

} // namespace

TfLogView::TfLogView(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Лог обмена по МЭК"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lbMain = new QListWidget(this);
    layout->addWidget(lbMain);

    PopupMenu1 = new QMenu(this);
    N2 = PopupMenu1->addAction(m_model.TypeFilterCaption());
    N1 = PopupMenu1->addAction(m_model.CauseFilterCaption());
    N11 = PopupMenu1->addAction(QStringLiteral("Сохранить в файл..."));
    N12 = PopupMenu1->addAction(QStringLiteral("Очистить"));
    connect(N2, &QAction::triggered, this, [this] { N2Click(); });
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(N11, &QAction::triggered, this, [this] { N11Click(); });
    connect(N12, &QAction::triggered, this, [this] { N12Click(); });
    lbMain->setContextMenuPolicy(Qt::CustomContextMenu);
    // A list reports the menu position in viewport coordinates, hence the mapping through the
    // viewport.
    connect(lbMain, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(lbMain->viewport()->mapToGlobal(at)); });
}

TfLogView::~TfLogView()
{
    // Another view may be the recorded one, so only its own pointer is cleared. Without the reset,
    // ShowLogView would use a freed window.
    if (fLogView == this)
        fLogView = nullptr;
}

void TfLogView::RefreshList()
{
    lbMain->clear();
    lbMain->addItems(m_model.Lines());
}

void TfLogView::N2Click()
{
    // Changes the model and the menu caption; the rows on show stay as they are until RefreshList
    // runs.
    m_model.ToggleTypeFilter();
    N2->setText(m_model.TypeFilterCaption());
}

void TfLogView::N1Click()
{
    m_model.ToggleCauseFilter();
    N1->setText(m_model.CauseFilterCaption());
}

void TfLogView::N11Click()
{
    QString fileName;
    TFileDialogOptions options;
    options.Open = false;
    if (!ExecuteFileDialog(this, options, fileName))
        return;
    try {
        // Program errors are shown here without a context, so the box gives the exception's own
        // message. Other exceptions leave the slot.
        m_model.SaveToFile(fileName);
    } catch (EVX730Excetion& e) {
        ShowV730Error(this, e);
    }
}

void TfLogView::N12Click()
{
    m_model.Clear();
    RefreshList();
}

TfLogView* ShowLogView(QMdiArea& area)
{
    if (fLogView == nullptr) {
        fLogView = new TfLogView;
        fLogView->Model().SetTag(TLogViewModel::kSporadicOnly | TLogViewModel::kInformativeOnly);
        QMdiSubWindow* window = area.addSubWindow(fLogView);
        // Closing the child window frees it together with the log view inside, and the next
        // ShowLogView starts with a new model.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(kWidth, kHeight);
    }
    fLogView->show();
    // The area activates child windows, not their contents; the view's parent is the child window
    // that addSubWindow made.
    area.setActiveSubWindow(qobject_cast<QMdiSubWindow*>(fLogView->parentWidget()));
    return fLogView;
}
