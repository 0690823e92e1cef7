/*
 * Builds the search dialog and keeps the history of its text box. The caller sets the history,
 * text and options, runs the dialog and reads them back through the getters, which take their
 * values straight from the widgets. The static helpers work on a box passed to them, so a derived
 * dialog can give its own text box the same history. The order of a list changes on accept only,
 * through MoveTextToTop.
 */
#include "dlgSearchText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TTextSearchDialog::TTextSearchDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TTextSearchDialog"));
    setWindowTitle(QStringLiteral("Поиск"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    // Kept in a member because a derived constructor runs after this one and still adds its row;
    // row 0 is filled here.
    m_rows = new QGridLayout;
    auto* label = new QLabel(QStringLiteral("Искать:"), this);
    cbSearchText = NewTextBox(this, QStringLiteral("cbSearchText"));
    label->setBuddy(cbSearchText);
    m_rows->addWidget(label, 0, 0);
    m_rows->addWidget(cbSearchText, 0, 1);
    m_rows->setColumnStretch(1, 1);

    auto* options = new QGroupBox(QStringLiteral("Настройки"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    cbSearchCaseSensitive = new QCheckBox(QStringLiteral("Учитывать регистр"), options);
    cbSearchWholeWords = new QCheckBox(QStringLiteral("Слово целиком"), options);
    optionsLayout->addWidget(cbSearchCaseSensitive);
    optionsLayout->addWidget(cbSearchWholeWords);
    auto* direction = new QGroupBox(QStringLiteral("Направление"), this);
    auto* directionLayout = new QVBoxLayout(direction);
    // Radio buttons with the same parent exclude each other, so checking one clears the other.
    rbForward = new QRadioButton(QStringLiteral("Вперед"), direction);
    rbBackward = new QRadioButton(QStringLiteral("Назад"), direction);
    rbForward->setChecked(true);
    directionLayout->addWidget(rbForward);
    directionLayout->addWidget(rbBackward);
    auto* groups = new QHBoxLayout;
    groups->addWidget(options);
    groups->addWidget(direction);

    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    btnOK->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_rows);
    layout->addLayout(groups);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

QComboBox* TTextSearchDialog::NewTextBox(QWidget* parent, const QString& name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // Enter must not add the typed text by itself: entries come in through SetHistoryOf and
    // MoveTextToTop.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return box;
}

// The limit cuts what is handed out, not the list in the box: of 12 items the last two can still
// be picked but are left out of the result. An empty list gives an empty string.
QString TTextSearchDialog::HistoryOf(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count() && i < kHistoryLimit; ++i)
        items << box.itemText(i);
    return items.join(QStringLiteral("\r\n"));
}

void TTextSearchDialog::SetHistoryOf(QComboBox& box, const QString& history)
{
    // Saved first, because clearing the box empties its edit line and filling it again selects the
    // first item. The text being edited is put back at the end.
    const QString text = box.currentText();
    box.clear();
    QString lines = history;
    // Both line ends are accepted: "a", CR LF, "b", CR LF splits into "a", "b" and an empty piece,
    // which is dropped below. An empty history likewise leaves no items, so it clears the list.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList items = lines.split(u'\n');
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    box.addItems(items);
    box.setEditText(text);
}

void TTextSearchDialog::MoveTextToTop(QComboBox& box)
{
    // Copied before the list changes, since removing the current item also changes the edit line.
    // An empty text never enters the history.
    const QString text = box.currentText();
    if (text.isEmpty())
        return;
    // Whole items are compared with case, so "Foo" and "foo" remain two entries, while a repeated
    // "foo" moves up instead of appearing twice.
    const int existing = box.findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (existing >= 0)
        box.removeItem(existing);
    box.insertItem(0, text);
    box.setCurrentIndex(0);
}

QString TTextSearchDialog::GetSearchText() const
{
    return cbSearchText->currentText();
}

void TTextSearchDialog::SetSearchText(const QString& text)
{
    cbSearchText->setEditText(text);
}

QString TTextSearchDialog::GetSearchTextHistory() const
{
    return HistoryOf(*cbSearchText);
}

void TTextSearchDialog::SetSearchTextHistory(const QString& history)
{
    SetHistoryOf(*cbSearchText, history);
}

bool TTextSearchDialog::GetSearchBackwards() const
{
    return rbBackward->isChecked();
}

// Checks the wanted button instead of unchecking the other one, because the checked button of an
// exclusive group cannot be unchecked directly.
void TTextSearchDialog::SetSearchBackwards(bool backwards)
{
    (backwards ? rbBackward : rbForward)->setChecked(true);
}

bool TTextSearchDialog::GetSearchCaseSensitive() const
{
    return cbSearchCaseSensitive->isChecked();
}

void TTextSearchDialog::SetSearchCaseSensitive(bool caseSensitive)
{
    cbSearchCaseSensitive->setChecked(caseSensitive);
}

bool TTextSearchDialog::GetSearchWholeWords() const
{
    return cbSearchWholeWords->isChecked();
}

void TTextSearchDialog::SetSearchWholeWords(bool wholeWords)
{
    cbSearchWholeWords->setChecked(wholeWords);
}

void TTextSearchDialog::accept()
{
    MoveTextToTop(*cbSearchText);
    QDialog::accept();
}
