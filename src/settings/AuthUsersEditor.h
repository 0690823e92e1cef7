#pragma once

#include "DateUtils.h"
#include "RowListEvents.h"
#include "V730PropertyList.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TV730AuthSubSystem;
class TV730Config;
class TV730CustomProperty;
class TV730User;

// The cells of a row of the users window.
enum class TAuthUserColumn : int
{
    Order,
    Login,
    Id,
    New,
    PswdChanged,
};
inline constexpr int kAuthUserColumnCount = 5;

// The working copies of the users window: one row per web user of the
// authorisation subsystem with its own copy of the user's properties, the
// Ids of stored users deleted since the last write and the modified flag.
// Nothing reaches the model before Write.
//
// Write tells the controller's web-user module which accounts went away: a
// change file of "-:" lines (Base64 of the Id, the last deleted first) and a
// console command that hands it to the module. The module learns nothing
// else: the controller checks passwords against the digest the
// configuration stores, so no plain password ever leaves the program.
class TAuthUsersEditor
{
public:
    // Tells the grid what changed; each is optional.
    struct TEvents : TRowListEvents
    {
        // The focused row's properties must be shown again.
        std::function<void()> ParametersChanged;
        // Before a property list that may be on view is freed.
        std::function<void()> BeforeParametersFreed;
    };
    using TErrorReporter = std::function<void(const QString& context, std::exception& error)>;
    using TMessage = std::function<void(const QString& text)>;

    static const QString kUniqueLogin;
    static const QString kPasswordMismatch;
    static const QString kConsoleFile;
    static const QString kModuleScript;

    explicit TAuthUsersEditor(TV730Config& config);
    ~TAuthUsersEditor();
    TAuthUsersEditor(const TAuthUsersEditor&) = delete;
    TAuthUsersEditor& operator=(const TAuthUsersEditor&) = delete;

    TEvents& Events() { return m_events; }
    void SetErrorReporter(TErrorReporter reporter) { m_errorReporter = std::move(reporter); }
    // Shows a refusal that is no failure (a login in use, no subsystem).
    void SetMessage(TMessage message) { m_message = std::move(message); }

    // Reads the rows again from the model's users, dropping every edit and
    // the deleted list; false (after the error report) leaves no rows.
    bool Load();
    // Forgets what was read from the controller, then loads.
    bool Refresh();
    void Clear();
    // A new row from the users list's template, named "user" and the first
    // free number from the row count + 1 on; -1 without the subsystem.
    int Add();
    // Removes the row; a stored user's Id goes to the deleted list.
    void Delete(int row);
    bool CanEdit(int row, TAuthUserColumn column) const;
    // The login cell: refused (EVX730Excetion) when any row holds the text,
    // the edited row included; the bound property takes it otherwise.
    void SetCell(int row, TAuthUserColumn column, const QString& text);
    // Writes the rows into the model, saves the configuration and tells the
    // web-user module about the deleted users; false after the failure
    // report, with the rows and the deleted list kept for the next write.
    bool Write();

    int RowCount() const { return int(m_rows.size()); }
    QString Cell(int row, TAuthUserColumn column) const;
    TV730PropertyList* Properties(int row) const;
    bool IsNew(int row) const { return Cell(row, TAuthUserColumn::New) == QLatin1String("1"); }
    // The whole row for a new or password-changed row; else the cell of a
    // bound column whose property changed since it was loaded.
    bool IsBold(int row, TAuthUserColumn column) const;
    // "_colUserOrder", "colUserLogin", ...
    static QString ComponentName(TAuthUserColumn column);
    // The property a column mirrors: the rest of a "colUser" name ("Login");
    // empty for the structural columns.
    static QString BoundProperty(TAuthUserColumn column);

    bool Loaded() const { return m_loaded; }
    bool Modified() const { return m_modified; }
    const QStringList& DeletedIds() const { return m_deletedIds; }
    const QString& SelfDescription() const { return m_selfDescription; }
    TDateTime LoadTime() const { return m_loadTime; }

    // The web-user module's change file for the deleted Ids, in the order
    // deleted: one "-:" line each, the last deleted first, CR LF ended.
    static QString ChangeFileText(const QStringList& deletedIds);
    // The console command that hands the change file to the module. Both
    // paths end up on the controller's command line: each must be an
    // absolute path of Latin letters, digits, "/", ".", "_" and "-" without
    // "." or ".." elements, else EVX730Excetion names it.
    static QString CommandText(const QString& userwareFolder, const QString& changeFilePath);

private:
    struct TRow;

    TV730AuthSubSystem* findAuth() const;
    void fillRows(TV730AuthSubSystem& auth);
    void watch(TRow& row);
    void onPropertyChange(TRow& row, TV730CustomProperty& property);
    TV730CustomProperty* boundProperty(const TRow& row, TAuthUserColumn column) const;
    bool loginInUse(const QString& login) const;
    int rowOf(const TRow& row) const;
    void clearRows();
    void notifyParameters();
    void message(const QString& text) const;
    void checkRows(TV730AuthSubSystem& auth) const;
    void writeRows();
    void assign(TV730User& user, const TRow& row, bool isNew) const;
    void notifyModule(const QStringList& changeLines);

    TV730Config& m_config;
    TEvents m_events;
    TErrorReporter m_errorReporter;
    TMessage m_message;
    std::vector<std::unique_ptr<TRow>> m_rows;
    QStringList m_deletedIds;
    QString m_selfDescription;
    TDateTime m_loadTime;
    bool m_loaded = false;
    bool m_modified = false;
    // While a refused login is put back into its property.
    bool m_reverting = false;
};
