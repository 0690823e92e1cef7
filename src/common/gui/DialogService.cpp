#include "DialogService.h"

#include "WindowRoom.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <map>

QWidget* MainFormWindow = nullptr;

namespace {

IDialogPresenter* InstalledPresenter = nullptr;

QMessageBox::Icon BoxIcon(int icon)
{
    switch (icon) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QMessageBox::ButtonRole ButtonRole(int answer)
{
    switch (answer) {
    case IDOK:
    case IDYES:
        return QMessageBox::AcceptRole;
    case IDNO:
        return QMessageBox::NoRole;
    case IDCANCEL:
    case IDABORT:
        return QMessageBox::RejectRole;
    default:
        return QMessageBox::ActionRole;
    }
}

// The box wraps a long text at the last place a line may break, and the
// text rules let a line break after any "/" or "-" of a word: a path came out
// cut after its first folder. Word joiners after them inside a path make it
// one word, which the box widens for as far as it may grow; a path longer
// than that is still broken anywhere.
QString pathsKeptWhole(const QString& text)
{
    static const QRegularExpression path(QStringLiteral("\\S*/\\S*"));
    QString shown;
    qsizetype done = 0;
    for (const QRegularExpressionMatch& match : path.globalMatch(text)) {
        shown += QStringView(text).mid(done, match.capturedStart() - done);
        const QString word = match.captured();
        for (qsizetype i = 0; i < word.size(); ++i) {
            shown += word[i];
            if ((word[i] == u'/' || word[i] == u'-') && i + 1 < word.size())
                shown += QChar(0x2060);
        }
        done = match.capturedEnd();
    }
    return shown + text.mid(done);
}

} // namespace

QList<int> ButtonSetAnswers(int flags)
{
    switch (flags & MB_BUTTONSETMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

int CancelAnswer(int flags)
{
    switch (flags & MB_BUTTONSETMASK) {
    case MB_OK:
        return IDOK;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDNO;
    }
}

QString StandardButtonCaption(int answer)
{
    switch (answer) {
    case IDOK:
        return QStringLiteral("ОК");
    case IDCANCEL:
        return QStringLiteral("Отмена");
    case IDABORT:
        return QStringLiteral("Прервать");
    case IDRETRY:
        return QStringLiteral("Повторить");
    case IDIGNORE:
        return QStringLiteral("Пропустить");
    case IDYES:
        return QStringLiteral("Да");
    case IDNO:
        return QStringLiteral("Нет");
    default:
        return {};
    }
}

int TQtDialogPresenter::MessageBox(const TMessageBoxRequest& request)
{
    // A box without an owner stands over the main window, not in the middle
    // of the screen.
    QMessageBox box(request.Owner ? request.Owner : MainFormWindow);
    box.setWindowTitle(request.Caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(pathsKeptWhole(QString(request.Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))));
    box.setIcon(BoxIcon(request.Icon()));

    const QList<int> answers = ButtonSetAnswers(request.Flags);
    std::map<const QAbstractButton*, int> answerOf;
    QList<QPushButton*> buttons;
    for (int answer : answers) {
        QPushButton* button = box.addButton(StandardButtonCaption(answer), ButtonRole(answer));
        answerOf[button] = answer;
        buttons.append(button);
    }
    const qsizetype defaultIndex = (request.Flags & MB_DEFMASK) >> 8;
    box.setDefaultButton(buttons.value(defaultIndex, buttons.first()));
    const int cancel = CancelAnswer(request.Flags);
    if (answers.contains(cancel))
        box.setEscapeButton(buttons.at(answers.indexOf(cancel)));

    box.exec();
    const auto pressed = answerOf.find(box.clickedButton());
    return pressed != answerOf.end() ? pressed->second : cancel;
}

int TQtDialogPresenter::ExecDialog(QDialog& dialog)
{
    // The room its lists need is known once the dialog is laid out, which
    // the first turn of its own event loop sees.
    QTimer::singleShot(0, &dialog, [&dialog] { ClaimRoomForContents(dialog); });
    return dialog.exec();
}

IDialogPresenter& CurrentDialogPresenter()
{
    static TQtDialogPresenter qtPresenter;
    return InstalledPresenter ? *InstalledPresenter : qtPresenter;
}

TScopedDialogPresenter::TScopedDialogPresenter(IDialogPresenter& presenter)
    : m_guard(InstalledPresenter, &presenter)
{
}
