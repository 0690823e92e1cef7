/*
 * Edits the list of controller users on private copies and writes them back in one go. Load clones
 * each user's properties into a row, and a changed property comes back through the handler set by
 * watch, which keeps cells, flags and listeners in step. Add and Delete touch only the rows and
 * m_deletedIds. Write checks the rows, carries them into the configuration model and saves it; for
 * deleted users it then leaves a change file and a command file on the controller.
 */
#include "AuthUsersEditor.h"

#include "Cp1251.h"
#include "Globalv.h"
#include "V730Config.h"
#include "V730Exception.h"
#include "V730Info.h"
#include "V730PasswordProperties.h"
#include "V730TypedNodes.h"
#include "V730UsersProcesses.h"

#include <QRandomGenerator>

#include <array>

namespace {

using Col = TAuthUserColumn;

const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");
const QString kLogin = QStringLiteral("login");
const QString kRole = QStringLiteral("role");
const QString kDelusion = QStringLiteral("delusion");
const QString kConfirm = QStringLiteral("NewPswd2");
// What follows this prefix in a column name is the name of the property the column edits. Names
// that begin with an underscore do not match, so those columns are bound to nothing.
const QString kBoundPrefix = QStringLiteral("colUser");

struct TColumnName
{
    Col Column;
    const char* Name;
};

// ComponentName picks an entry by the number of the column and does not look at the Column field,
// so the entries must stand in the order of the enum.
const TColumnName kColumnNames[kAuthUserColumnCount] = {
    {Col::Order, "_colUserOrder"}, {Col::Login, "colUserLogin"},          {Col::Id, "_colUserId"},
    {Col::New, "_colUserNew"},     {Col::PswdChanged, "_colUsersPswdChanged"},
};

// Sets a flag of a property for the scope and puts the old one back.
class TScopedLock
{
public:
    // A property that was locked already stays locked even when false is passed. A null property
    // makes the whole object do nothing, so callers can pass the result of a lookup directly.
    TScopedLock(TV730CustomProperty* property, bool locked) : m_property(property)
    {
        if (m_property) {
            m_old = m_property->Locked();
            m_property->SetLocked(locked || m_old);
        }
    }
    // Runs on an exception as well, so a failed assignment does not leave the property locked.
    ~TScopedLock()
    {
        if (m_property)
            m_property->SetLocked(m_old);
    }
    TScopedLock(const TScopedLock&) = delete;
    TScopedLock& operator=(const TScopedLock&) = delete;

private:
    TV730CustomProperty* m_property;
    bool m_old = false;
};

bool isPlainPathCharacter(QChar c)
{
    const bool latin = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    const bool digit = c >= u'0' && c <= u'9';
    return latin || digit || c == u'/' || c == u'.' || c == u'_' || c == u'-';
}

// Throws unless the path is absolute and built only of Latin letters, digits and "/._-".
// CommandText joins its words with spaces and no quotes, so a space in a path would split it.
// "/a/b.c" passes; an empty path, "a/b" and "/a/../b" are refused.
void checkCommandPath(const QString& path)
{
    bool plain = path.startsWith(u'/');
    for (const QChar c : path)
        plain = plain && isPlainPathCharacter(c);
    // Whole elements are compared, so a name that merely contains dots, such as "a..b", is
    // accepted; doubled slashes are passed over.
    const QStringList elements = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString& element : elements)
        plain = plain && element != QLatin1String(".") && element != QLatin1String("..");
    if (!plain)
        throw EVX730Excetion(QStringLiteral("Недопустимый путь для команды контроллера: %1").arg(path));
}

// "Web" and random letters and digits: a name of the command folder that no
// earlier change file holds any more.
QString changeFileName()
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString name = QStringLiteral("Web");
    // The array's size counts its closing zero, hence the minus one: bounded() then yields 0 to
    // 61, one index for each of the 62 characters.
    for (int i = 0; i < 8; ++i)
        name += QLatin1Char(kAlphabet[QRandomGenerator::system()->bounded(int(sizeof(kAlphabet) - 1))]);
    return name;
}

} // namespace

const QString TAuthUsersEditor::kUniqueLogin = QStringLiteral("Имя пользователя должно быть уникально.");
const QString TAuthUsersEditor::kPasswordMismatch = QStringLiteral("Пароль и его подтверждение не совпадает");
const QString TAuthUsersEditor::kConsoleFile = QStringLiteral("console_file.txt");
const QString TAuthUsersEditor::kModuleScript = QStringLiteral("uWebUserMod.sh");

// Rows are held by pointer, because the change handler keeps a reference to its row that must
// survive growth and removal in m_rows. Properties is a clone, so edits stay out of the
// configuration until they are written.
struct TAuthUsersEditor::TRow
{
    std::array<QString, kAuthUserColumnCount> Cells;
    std::unique_ptr<TV730PropertyList> Properties;

    QString& operator[](Col column) { return Cells[size_t(column)]; }
    const QString& operator[](Col column) const { return Cells[size_t(column)]; }
};

TAuthUsersEditor::TAuthUsersEditor(TV730Config& config) : m_config(config)
{
}

TAuthUsersEditor::~TAuthUsersEditor() = default;

QString TAuthUsersEditor::ComponentName(TAuthUserColumn column)
{
    return QString::fromLatin1(kColumnNames[int(column)].Name);
}

// "colUserLogin" gives "Login", while "_colUserId" gives an empty string, meaning that the column
// shows a cell no property stands behind.
QString TAuthUsersEditor::BoundProperty(TAuthUserColumn column)
{
    const QString name = ComponentName(column);
    return name.startsWith(kBoundPrefix) ? name.mid(kBoundPrefix.size()) : QString();
}

// Null when there are no subsystems, none is named "auth", or the one so named is of another type;
// callers must check.
TV730AuthSubSystem* TAuthUsersEditor::findAuth() const
{
    TV730TypedDynList* subsystems = m_config.GetSubSystems();
    return subsystems ? dynamic_cast<TV730AuthSubSystem*>(subsystems->FindByName(QStringLiteral("auth"))) : nullptr;
}

void TAuthUsersEditor::message(const QString& text) const
{
    if (m_message)
        m_message(text);
}

void TAuthUsersEditor::notifyParameters()
{
    if (m_events.ParametersChanged)
        m_events.ParametersChanged();
}

void TAuthUsersEditor::clearRows()
{
    // Listeners are told while the property lists still exist, so that they can drop pointers got
    // from Properties().
    if (m_events.BeforeParametersFreed)
        m_events.BeforeParametersFreed();
    m_deletedIds.clear();
    m_rows.clear();
}

void TAuthUsersEditor::Clear()
{
    if (m_events.BeforeReset)
        m_events.BeforeReset();
    clearRows();
    if (m_events.AfterReset)
        m_events.AfterReset();
    notifyParameters();
}

// A failure leaves an empty list, never a half-filled one, and is reported rather than thrown.
// AfterReset follows on both paths, so each BeforeReset has its partner, and m_modified is cleared
// only by a successful load.
bool TAuthUsersEditor::Load()
{
    if (m_events.BeforeReset)
        m_events.BeforeReset();
    clearRows();
    bool loaded = true;
    try {
        TV730AuthSubSystem* auth = findAuth();
        if (auth == nullptr)
            throw EVX730Excetion(QStringLiteral("Подсистема авторизации не найдена"));
        fillRows(*auth);
        m_selfDescription = m_config.GetSelfDescription();
        m_loadTime = TDateTime::Now();
    } catch (std::exception& error) {
        loaded = false;
        clearRows();
        if (m_errorReporter)
            m_errorReporter(QStringLiteral("Не удалось выполнить загрузку конфигурации."), error);
    }
    m_loaded = loaded;
    if (m_events.AfterReset)
        m_events.AfterReset();
    if (loaded)
        m_modified = false;
    notifyParameters();
    return loaded;
}

bool TAuthUsersEditor::Refresh()
{
    // The old rows and any pointers listeners hold into them go before the configuration is reset.
    Clear();
    m_config.Reset();
    return Load();
}

void TAuthUsersEditor::fillRows(TV730AuthSubSystem& auth)
{
    TV730UserList* users = auth.GetUsers();
    for (int i = 0; i < users->GetCount(); ++i) {
        TV730User* user = users->GetItem(i);
        auto row = std::make_unique<TRow>();
        TRow& r = *row;
        r.Properties = user->CloneProperties();
        // The role of an existing user is fixed; Add lifts this for new rows only.
        r.Properties->Get(kRole).SetReadOnly(true);
        r[Col::Id] = user->Id();
        r[Col::Order] = QString::number(i + 1);
        r[Col::Login] = r.Properties->Get(kLogin).GetValue().toString();
        r[Col::New] = kZero;
        r[Col::PswdChanged] = kZero;
        // The handler is attached after the cells are filled, so filling does not count as an
        // edit.
        watch(r);
        m_rows.push_back(std::move(row));
    }
}

void TAuthUsersEditor::watch(TRow& row)
{
    row.Properties->SetOnChange([this, &row](TV730CustomProperty& property) { onPropertyChange(row, property); });
}

// Finds a row by its address, since its position shifts with deletions. Gives -1 for a row that is
// not in the list yet.
int TAuthUsersEditor::rowOf(const TRow& row) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].get() == &row)
            return int(i);
    return -1;
}

// Compares the cells, not the properties, and is case-sensitive: "Anna" and "anna" are different
// logins. While a login property is changing, the row's own cell still holds the old value.
bool TAuthUsersEditor::loginInUse(const QString& login) const
{
    for (const auto& row : m_rows)
        if ((*row)[Col::Login] == login)
            return true;
    return false;
}

// Reacts to an edit from a cell or from elsewhere alike. If "anna" is renamed to "boris" and
// another row has that login, the message is shown, the property gets "anna" back, and neither the
// cell nor m_modified changes.
void TAuthUsersEditor::onPropertyChange(TRow& row, TV730CustomProperty& property)
{
    if (m_reverting)
        return;
    const int index = rowOf(row);
    if (property.Name().compare(kLogin, Qt::CaseInsensitive) == 0) {
        const QString login = property.GetValue().toString();
        if (loginInUse(login)) {
            message(kUniqueLogin);
            // Putting the old login back can call this handler again. The row's own cell still
            // holds that login, so without the flag it would count as taken and be reverted over
            // and over.
            m_reverting = true;
            try {
                property.SetValue(row[Col::Login]);
            } catch (...) {
                m_reverting = false;
                throw;
            }
            m_reverting = false;
            notifyParameters();
            return;
        }
        row[Col::Login] = login;
    }
    // Marks the row as having a new password; the mark lasts until the row is written or loaded
    // again.
    if (property.Name().compare(kDelusion, Qt::CaseInsensitive) == 0)
        row[Col::PswdChanged] = kOne;
    // The repeated password is no change of its own: the typed password is.
    if (property.Name().compare(kConfirm, Qt::CaseInsensitive) != 0 &&
        property.Name().compare(QLatin1String("NewPswd1"), Qt::CaseInsensitive) != 0)
        m_modified = true;
    if (index >= 0 && m_events.RowChanged)
        m_events.RowChanged(index);
}

// Appends a row made from the template user and returns its index, or -1 after a message when
// there is no authorization subsystem. The configuration gets the user only in writeRows.
int TAuthUsersEditor::Add()
{
    TV730AuthSubSystem* auth = findAuth();
    if (auth == nullptr) {
        message(QStringLiteral("Невозможно выполнить загрузку конфигурации"));
        return -1;
    }
    const int n = RowCount();
    auto row = std::make_unique<TRow>();
    TRow& r = *row;
    r.Properties = auth->GetUsers()->GetTemplate()->CloneProperties();
    TV730CustomProperty& role = r.Properties->Get(kRole);
    role.SetReadOnly(false);
    // The starting values are set before watch attaches the handler, so they raise no row events.
    role.SetInitialValue(0);
    r.Properties->Get(kDelusion).SetInitialValue(QString());
    QString login;
    // Starts at the new row's number and goes up to the first free name: with three rows, one of
    // them already called "user4", the new login is "user5".
    for (int number = n + 1;; ++number) {
        login = QStringLiteral("user") + QString::number(number);
        if (!loginInUse(login))
            break;
    }
    r.Properties->Get(kLogin).SetInitialValue(login);
    r[Col::Login] = login;
    r[Col::Order] = QString::number(n + 1);
    r[Col::New] = kOne;
    r[Col::PswdChanged] = kZero;
    watch(r);
    // Listeners get the position before the row exists and the second event once it does, the
    // order a Qt model needs to announce an insertion.
    if (m_events.BeforeInsert)
        m_events.BeforeInsert(n);
    m_rows.push_back(std::move(row));
    if (m_events.AfterInsert)
        m_events.AfterInsert();
    m_modified = true;
    return n;
}

void TAuthUsersEditor::Delete(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    // Only a user the configuration knows has to be deleted there; a new row has no Id and simply
    // vanishes. The Id is read here because the row is gone after the erase.
    if (!IsNew(row))
        m_deletedIds << Cell(row, Col::Id);
    if (m_events.BeforeParametersFreed)
        m_events.BeforeParametersFreed();
    if (m_events.BeforeRemove)
        m_events.BeforeRemove(row);
    m_rows.erase(m_rows.begin() + row);
    if (m_events.AfterRemove)
        m_events.AfterRemove();
    // Rows below the removed one move up and are renumbered: removing index 1 of four gives the
    // last two the orders 2 and 3.
    for (int i = row; i < RowCount(); ++i) {
        (*m_rows[size_t(i)])[Col::Order] = QString::number(i + 1);
        if (m_events.RowChanged)
            m_events.RowChanged(i);
    }
    m_modified = true;
    notifyParameters();
}

TV730CustomProperty* TAuthUsersEditor::boundProperty(const TRow& row, TAuthUserColumn column) const
{
    const QString name = BoundProperty(column);
    return name.isEmpty() || !row.Properties ? nullptr : row.Properties->Find(name);
}

// A cell can be edited only if its column is bound and this row really has the property.
bool TAuthUsersEditor::CanEdit(int row, TAuthUserColumn column) const
{
    return row >= 0 && row < RowCount() && boundProperty(*m_rows[size_t(row)], column) != nullptr;
}

void TAuthUsersEditor::SetCell(int row, TAuthUserColumn column, const QString& text)
{
    if (!CanEdit(row, column))
        return;
    // Checked before the property is touched, so the caller gets an exception with the old value
    // intact instead of the handler's message and revert.
    if (column == Col::Login && loginInUse(text))
        throw EVX730Excetion(kUniqueLogin + QStringLiteral("\n\rНажмите Esc для возврата к предыдущему значению"));
    // The property's change event mirrors the value into the cell.
    boundProperty(*m_rows[size_t(row)], column)->SetValue(text);
    notifyParameters();
}

QString TAuthUsersEditor::Cell(int row, TAuthUserColumn column) const
{
    if (row < 0 || row >= RowCount())
        return {};
    return (*m_rows[size_t(row)])[column];
}

TV730PropertyList* TAuthUsersEditor::Properties(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[size_t(row)]->Properties.get() : nullptr;
}

// A new row or one with a changed password is bold in all columns; otherwise only a cell whose own
// property was modified is.
bool TAuthUsersEditor::IsBold(int row, TAuthUserColumn column) const
{
    if (row < 0 || row >= RowCount())
        return false;
    const TRow& r = *m_rows[size_t(row)];
    if (r[Col::New] == kOne || r[Col::PswdChanged] == kOne)
        return true;
    const TV730CustomProperty* property = boundProperty(r, column);
    return property && property->IsModified();
}

QString TAuthUsersEditor::ChangeFileText(const QStringList& deletedIds)
{
    QString text;
    // Each line goes in front of the earlier ones, so the last deleted user comes first: Ids "a"
    // and "b" give "-:Yg==" and then "-:YQ==". The Base64 is taken over the Windows-1251 bytes of
    // the Id.
    for (const QString& id : deletedIds)
        text.prepend(QStringLiteral("-:") + QString::fromLatin1(Encode1251(id).toBase64()) + QStringLiteral("\r\n"));
    return text;
}

// Throws when either path is refused. The script name is joined straight to the folder, which must
// therefore end with a slash: "/u/" and "/c/WebX" give "ShellSystem /u/uWebUserMod.sh /c/WebX" and
// a line "END;".
QString TAuthUsersEditor::CommandText(const QString& userwareFolder, const QString& changeFilePath)
{
    checkCommandPath(userwareFolder);
    checkCommandPath(changeFilePath);
    return QStringLiteral("ShellSystem ") + userwareFolder + kModuleScript + u' ' + changeFilePath +
           QStringLiteral("\r\nEND;");
}

// Turns an exception into a report and false. Steps of writeRows finished by then are not undone,
// and m_deletedIds and m_modified keep their values for another try.
bool TAuthUsersEditor::Write()
{
    try {
        writeRows();
    } catch (std::exception& error) {
        if (m_errorReporter)
            m_errorReporter(QStringLiteral("Не удалось выполнить запись конфигурации!"), error);
        return false;
    }
    return true;
}

void TAuthUsersEditor::checkRows(TV730AuthSubSystem& auth) const
{
    QStringList logins;
    for (int i = 0; i < RowCount(); ++i) {
        const TRow& r = *m_rows[size_t(i)];
        // Logins are read from the properties, the values that will be written, rather than from
        // the cells.
        const QString login = r.Properties->Get(kLogin).GetValue().toString();
        if (login.trimmed().isEmpty())
            throw EVX730Excetion(QStringLiteral("В строке %1 не указано имя пользователя!").arg(i + 1));
        if (logins.contains(login))
            throw EVX730Excetion(kUniqueLogin);
        logins << login;
        if (TV730CustomProperty* confirm = r.Properties->Find(kConfirm); confirm && confirm->HasError())
            throw EVX730Excetion(kPasswordMismatch);
        // Makes sure that writeRows, which uses the result of the same lookup without a check,
        // finds each existing user.
        if (r[Col::New] != kOne && auth.GetUsers()->FindById(r[Col::Id]) == nullptr)
            throw EVX730Excetion(
                QStringLiteral("Пользователь %1 не найден в конфигурации контроллера. Обновите окно.").arg(login));
    }
}

// Copies a row's properties into the user. The role is made writable just for a new user and is
// read-only again at the end.
void TAuthUsersEditor::assign(TV730User& user, const TRow& row, bool isNew) const
{
    TV730CustomProperty& role = user.GetProperty(kRole);
    role.SetReadOnly(!isNew);
    // The stored digest changes only for a typed password: an untouched
    // field would otherwise store the digest of the empty password. The
    // repeated password has done its job once compared.
    const auto* typed = dynamic_cast<const TV730DelusionPasswordProperty*>(row.Properties->Find(kDelusion));
    {
        // Locked when no password was typed, or when the property is not of the password type and
        // so has no typed text to ask for.
        const TScopedLock keepDigest(user.FindProperty(kDelusion), typed == nullptr || typed->PlainText().isEmpty());
        const TScopedLock noConfirm(user.FindProperty(kConfirm), true);
        user.AssignProperties(*row.Properties);
    }
    role.SetReadOnly(true);
}

void TAuthUsersEditor::writeRows()
{
    if (TV730TypedDynList* subsystems = m_config.GetSubSystems()) {
        if (auto* start = dynamic_cast<TV730StartSubSystem*>(subsystems->FindByName(QStringLiteral("start"))))
            start->GetProcesses();
    }
    TV730AuthSubSystem* auth = findAuth();
    if (auth == nullptr)
        throw EVX730Excetion(QStringLiteral("Подсистема авторизации не найдена"));
    // Every row and the command are checked before anything reaches the
    // model: a refusal leaves the model as it was.
    checkRows(*auth);
    // A local configuration file has no module to tell: what it keeps of
    // the users is the list itself.
    const QStringList deleted = LocalConfigMode ? QStringList() : m_deletedIds;
    QString changePath;
    QString command;
    // The command is built here, ahead of any change to the users, because CommandText may refuse
    // a path.
    if (!deleted.isEmpty()) {
        changePath = m_config.GetInfo()->GetCommand() + changeFileName();
        command = CommandText(m_config.GetInfo()->GetUserware(), changePath);
    }

    TV730UserList* users = auth->GetUsers();
    for (int i = 0; i < RowCount(); ++i) {
        TRow& r = *m_rows[size_t(i)];
        const bool isNew = r[Col::New] == kOne;
        TV730User* user = isNew ? users->Add() : users->FindById(r[Col::Id]);
        if (isNew) {
            // Flag and Id are settled at once: if a later step fails, the next Write finds this
            // user by Id instead of adding it a second time.
            r[Col::New] = kZero;
            r[Col::Id] = user->Id();
        }
        r[Col::PswdChanged] = kZero;
        user->SetOrder(r[Col::Order].toInt());
        assign(*user, r, isNew);
    }
    // A user already gone (a write that failed after removing it) is no
    // error: its line is still owed to the module.
    for (const QString& id : std::as_const(m_deletedIds))
        users->Delete(id);
    // The exception carries no text of its own; the report still has the context added by Write.
    if (!m_config.SaveAll())
        throw EVX730Excetion(QString());
    // The order matters: the configuration is saved first, then the change file, and last the
    // command that names this file, so the command never points to a file not yet written.
    if (!deleted.isEmpty()) {
        if (!m_config.WriteRemoteFile(changePath, ChangeFileText(deleted)))
            throw EVX730Excetion(QStringLiteral("ошибка записи файла %1").arg(changePath));
        const QString consoleFile = m_config.GetInfo()->GetCommand() + kConsoleFile;
        if (!m_config.WriteRemoteFile(consoleFile, command))
            throw EVX730Excetion(QStringLiteral("Ошибка записи файла %1").arg(consoleFile));
    }
    // Reached only when all writes succeeded; until then the deletions stay listed and are
    // repeated by the next Write.
    m_deletedIds.clear();
    m_modified = false;
    // The cleared flags change what IsBold returns, so each row is announced for redrawing.
    for (int i = 0; i < RowCount(); ++i)
        if (m_events.RowChanged)
            m_events.RowChanged(i);
}
