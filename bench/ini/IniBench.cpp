// INI benchmark: how fast TV730IniFile loads a controller-style file of about
// 10 MB and reads every key, against two references measured in the same run:
// QSettings in INI format (the ceiling to beat) and a loop that only splits the
// file into lines and keys (the floor). Each figure is the best of several runs.
// Then bulk edits beside loading the same file, and the peak memory of a load
// against the file's size, each load measured in a fresh process of this
// program.
//
// Usage: bench_ini [megabytes] [runs]
//        bench_ini --peak <file>   (the child run: prints the load's peak in bytes)

#include "Cp1251.h"
#include "V730IniFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace {

const char16_t* const kWords[] = {
    u"счётчик", u"электроэнергии", u"ввод", u"фидер", u"трансформатор", u"опрос", u"канал",  u"архив",
    u"суточный", u"профиль", u"мощности", u"напряжение", u"ток", u"частота", u"резерв", u"основной",
    u"Подстанция", u"ячейка", u"Секция", u"шина", u"линия", u"Модем", u"порт", u"адрес",
};

class Generator
{
public:
    QString words(int count)
    {
        QString text;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += u' ';
            text += QString::fromUtf16(kWords[m_random.bounded(int(std::size(kWords)))]);
        }
        return text;
    }
    int number(int limit) { return int(m_random.bounded(limit)); }

private:
    QRandomGenerator m_random {730};
};

// Sections of 60 to 120 keys until the text reaches the size: quoted Cyrillic
// texts, blanks around "=", comments after values, indented comment lines,
// hexadecimal integers, floats, date-times and quoted values holding ";".
QString controllerText(qsizetype targetSize)
{
    Generator g;
    QString text = QStringLiteral("; Конфигурация контроллера VX730\r\n; создано автоматически\r\n\r\n");
    for (int s = 0; text.size() < targetSize; ++s) {
        text += QStringLiteral("[/cfg/devices/dev%1]\r\n").arg(s, 4, 10, QLatin1Char('0'));
        const int keys = 60 + g.number(61);
        for (int k = 0; k < keys; ++k) {
            if (k % 10 == 9)
                text += QStringLiteral("  ; ") + g.words(4) + QStringLiteral("\r\n");
            switch (k % 8) {
            case 0: text += QStringLiteral("Description%1=\"%2\"").arg(k).arg(g.words(30 + g.number(31))); break;
            case 1: text += QStringLiteral("Port%1 = %2 ; %3").arg(k).arg(g.number(65536)).arg(g.words(5 + g.number(11))); break;
            case 2: text += QStringLiteral("Mask%1=0x%2").arg(k).arg(g.number(1 << 30), 0, 16); break;
            case 3: text += QStringLiteral("Scale%1=%2.%3").arg(k).arg(g.number(1000)).arg(g.number(1000)); break;
            case 4: text += QStringLiteral("Stamp%1=2024%2%3120000").arg(k).arg(1 + g.number(9), 2, 10, QLatin1Char('0')).arg(10 + g.number(18)); break;
            case 5: text += QStringLiteral("Name%1=%2%3").arg(k).arg(g.words(1)).arg(g.number(100)); break;
            case 6: text += QStringLiteral("Path%1=\"/mnt/data/архив %2;резерв\"").arg(k).arg(g.number(1000)); break;
            default: text += QStringLiteral("Text%1=%2 ; %3").arg(k).arg(g.words(15 + g.number(26))).arg(g.words(3)); break;
            }
            text += QStringLiteral("\r\n");
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

struct Result
{
    qint64 sections = 0;
    double ms = 0;
    qint64 keys = 0;
    qint64 chars = 0; // summed value lengths, so no reader's work can be optimised away
};

Result best(int runs, const std::function<Result()>& run)
{
    Result r;
    r.ms = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        Result one = run();
        one.ms = double(timer.nsecsElapsed()) / 1e6;
        if (one.ms < r.ms)
            r = one;
    }
    return r;
}

Result readWithIniFile(const QString& fileName)
{
    Result r;
    const TV730IniFile ini(fileName, true);
    const QStringList sections = ini.ReadSections();
    r.sections = sections.size();
    for (const QString& section : sections)
        for (const QString& key : ini.ReadSection(section)) {
            r.chars += ini.ReadString(section, key, QString()).size();
            ++r.keys;
        }
    return r;
}

Result readWithQSettings(const QString& fileName)
{
    Result r;
    QSettings settings(fileName, QSettings::IniFormat);
    for (const QString& key : settings.allKeys()) {
        r.chars += settings.value(key).toString().size();
        ++r.keys;
    }
    return r;
}

// The floor: the bytes decoded and split into lines, and key lines into name
// and value, with nothing looked up.
Result splitLines(const QString& fileName)
{
    Result r;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return r;
    const QString text = Decode1251(file.readAll());
    const QStringView all(text);
    qsizetype i = 0;
    while (i < all.size()) {
        const qsizetype start = i;
        while (i < all.size() && all[i] != u'\r' && all[i] != u'\n')
            ++i;
        const QStringView line = all.sliced(start, i - start);
        if (!line.isEmpty() && line.front() != u';' && line.front() != u'[') {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0) {
                r.chars += line.size() - eq - 1;
                ++r.keys;
            }
        }
        if (i < all.size() && all[i] == u'\r')
            ++i;
        if (i < all.size() && all[i] == u'\n')
            ++i;
    }
    return r;
}

bool writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

double msOf(const std::function<void()>& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e6;
}

// One section of keys, or sections of a few keys each.
QByteArray oneSection(int keys)
{
    QByteArray text = "[/cfg/big]\r\n";
    for (int k = 0; k < keys; ++k)
        text += "Key" + QByteArray::number(k) + "=value " + QByteArray::number(k * 7) + "\r\n";
    return text;
}

QByteArray manySections(int sections)
{
    QByteArray text;
    for (int s = 0; s < sections; ++s) {
        text += "[/cfg/route" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 5; ++k)
            text += "Item" + QByteArray::number(k) + "=" + QByteArray::number(s * 5 + k) + "\r\n";
        text += "\r\n";
    }
    return text;
}

void printEdit(const char* what, double loadMs, double editMs)
{
    const double times = editMs / loadMs;
    std::printf("%-44s %9.1f ms, load of the file %7.1f ms: %.2fx the load (target: within 3x) %s\n", what, editMs,
                loadMs, times, times <= 3 ? "met" : "MISSED");
}

void benchBulkEdits(const QTemporaryDir& tmp, int runs)
{
    const QString bigName = tmp.filePath("big-section.ini");
    const QString routesName = tmp.filePath("routes.ini");
    if (!writeFile(bigName, oneSection(100000)) || !writeFile(routesName, manySections(20000)))
        return;

    double load = 1e300;
    double edit = 1e300;
    for (int r = 0; r < runs; ++r) {
        load = std::min(load, msOf([&] { TV730IniFile(bigName, true); }));
        TV730IniFile ini(bigName, true);
        edit = std::min(edit, msOf([&] {
                            for (int k = 0; k < 100000; k += 10)
                                ini.DeleteKey("/cfg/big", QStringLiteral("Key%1").arg(k));
                        }));
    }
    printEdit("10,000 DeleteKey from a 100,000-key section", load, edit);

    load = edit = 1e300;
    for (int r = 0; r < runs; ++r) {
        load = std::min(load, msOf([&] { TV730IniFile(routesName, true); }));
        TV730IniFile ini(routesName, true);
        edit = std::min(edit, msOf([&] {
                            for (int s = 0; s < 20000; ++s)
                                ini.EraseSection(QStringLiteral("/cfg/route%1").arg(s));
                        }));
    }
    printEdit("EraseSection of 20,000 sections", load, edit);
}

qint64 statusField(const QByteArray& status, const QByteArray& field)
{
    const qsizetype at = status.indexOf("\n" + field + ":");
    if (at < 0)
        return -1;
    return status.mid(at + field.size() + 2).trimmed().split(' ').first().toLongLong() * 1024;
}

QByteArray procStatus()
{
    QFile f("/proc/self/status");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The child run: the resident memory that loading the file adds at its peak.
int printLoadPeak(const QString& fileName)
{
    const qint64 before = statusField(procStatus(), "VmRSS");
    const TV730IniFile ini(fileName, true);
    const qint64 peak = statusField(procStatus(), "VmHWM");
    std::printf("%lld %lld\n", qint64(peak - before), qint64(ini.ReadSections().size()));
    return before < 0 || peak < 0 ? 1 : 0;
}

// Characters that are names on their own, none equal to another without
// regard to case: ASCII and Windows-1251 lowercase without the characters
// that end a name, open a section or a comment, or would be trimmed.
const QByteArray& nameAlphabet()
{
    static const QByteArray alphabet = [] {
        QByteArray chars;
        for (int c = '!'; c <= '~'; ++c)
            if (!(c >= 'A' && c <= 'Z') && !QByteArray("=;[]/\"").contains(char(c)))
                chars += char(c);
        for (int c = 0xE0; c <= 0xFF; ++c)
            chars += char(c);
        return chars;
    }();
    return alphabet;
}

// Distinct three-character names.
QByteArray distinctName(int n)
{
    const int base = int(nameAlphabet().size());
    QByteArray name;
    for (int i = 0; i < 3; ++i, n /= base)
        name += nameAlphabet()[n % base];
    return name;
}

// The shortest distinct names: one character while the alphabet lasts, then two.
QByteArray shortName(int n)
{
    const int base = int(nameAlphabet().size());
    if (n < base)
        return nameAlphabet().mid(n, 1);
    n -= base;
    return nameAlphabet().mid(n % base, 1) + nameAlphabet().mid(n / base, 1);
}

// Sections of the same keys, each a distinct shortest name with an empty
// value: every section pays its records and its key lookup structure for the
// fewest bytes. A head of "[]" costs a name the load adds its "/" to.
QByteArray sectionsOfKeys(const QByteArray& head, int keys, qsizetype targetSize)
{
    QByteArray section = head;
    for (int k = 0; k < keys; ++k)
        section += shortName(k) + "=\n";
    return section.repeated(std::max<qsizetype>(1, targetSize / section.size()));
}

// One line per name; the count is one past a growth of the name tables (they
// grow when three quarters full), the moment a load of distinct names costs
// the most for its size.
QByteArray distinctLines(const QByteArray& head, const QByteArray& before, const QByteArray& after)
{
    constexpr int kNames = 3 * (1 << 19) / 4 + 1;
    QByteArray text = head;
    for (int n = 0; n < kNames; ++n)
        text += before + distinctName(n) + after;
    return text;
}

// The resident memory a load adds at its peak, measured in a fresh process.
void reportLoadPeak(const QString& what, const QString& file)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), file});
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
        std::printf("peak of %s: the child run failed\n", qPrintable(what));
        return;
    }
    const qint64 peak = child.readAllStandardOutput().split(' ').first().toLongLong();
    const double size = double(QFileInfo(file).size());
    const double times = double(peak) / size;
    std::printf("load peak of %-36s %8.1f MiB for %6.1f MiB: %5.1fx the file (target: within 12x) %s\n",
                qPrintable(what), double(peak) / (1024 * 1024), size / (1024 * 1024), times,
                times <= 12 ? "met" : "MISSED");
}

void benchLoadPeaks(const QTemporaryDir& tmp, const QString& controllerFile)
{
    // The shortest lines of each kind cost the most records for their size:
    // sections, lines without "=" and keys, with LF endings. Sections of
    // distinct shortest keys pay the key lookup of a section besides: the
    // counts are those just past a growth of a table and beside the count
    // where a section gets one.
    std::vector<std::pair<QString, std::function<QByteArray()>>> inputs = {
        {QStringLiteral("\"[]\" lines"), [] { return QByteArray("[]\r\n").repeated(3 * 1024 * 1024); }},
        {QStringLiteral("\"[]\" lines, LF"), [] { return QByteArray("[]\n").repeated(4 * 1024 * 1024); }},
        {QStringLiteral("\"a=b\" lines"), [] { return "[/s]\r\n" + QByteArray("a=b\r\n").repeated(10 * 1024 * 1024); }},
        {QStringLiteral("\"a\" lines, LF"), [] { return "[/s]\n" + QByteArray("a\n").repeated(6 * 1024 * 1024); }},
        {QStringLiteral("\"a=\" lines, LF"), [] { return "[/s]\n" + QByteArray("a=\n").repeated(4 * 1024 * 1024); }},
        {QStringLiteral("\"=\" lines, LF"), [] { return "[/s]\n" + QByteArray("=\n").repeated(6 * 1024 * 1024); }},
        {QStringLiteral("\"=\" and \"a=\" alternating, LF"),
         [] { return "[/s]\n" + QByteArray("=\na=\n").repeated(12 * 1024 * 1024 / 5); }},
        {QStringLiteral("\"[/s]\" of 49 of \"=\" and \"a=\", LF"),
         [] { return ("[/s]\n" + QByteArray("=\na=\n").repeated(24) + "=\n").repeated(12 * 1024 * 1024 / 127); }},
        {QStringLiteral("distinct \"abc=\" keys, LF"), [] { return distinctLines("[/s]\n", "", "=\n"); }},
        {QStringLiteral("distinct \"[abc]\" sections, LF"), [] { return distinctLines({}, "[", "]\n"); }},
        {QStringLiteral("distinct \"[/abc]\" sections, LF"), [] { return distinctLines({}, "[/", "]\n"); }},
    };
    for (int keys : {1, 2, 5, 17, 25, 32, 33, 49, 64, 65, 97, 193})
        inputs.emplace_back(QStringLiteral("\"[/s]\" of %1 short keys, LF").arg(keys),
                            [keys] { return sectionsOfKeys("[/s]\n", keys, 12 * 1024 * 1024); });
    for (int keys : {49, 97})
        inputs.emplace_back(QStringLiteral("\"[]\" of %1 short keys, LF").arg(keys),
                            [keys] { return sectionsOfKeys("[]\n", keys, 12 * 1024 * 1024); });
    reportLoadPeak(QStringLiteral("the controller file above"), controllerFile);
    const QString file = tmp.filePath("peak.ini");
    for (const auto& [what, text] : inputs)
        if (writeFile(file, text()))
            reportLoadPeak(what, file);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--peak")
        return printLoadPeak(QString::fromLocal8Bit(argv[2]));
    const double megabytes = argc > 1 ? std::max(0.1, std::atof(argv[1])) : 10.0;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    QTemporaryDir tmp;
    const QString text = controllerText(qsizetype(megabytes * 1024 * 1024));
    const QString iniName = tmp.filePath("controller.ini");
    const QString utf8Name = tmp.filePath("controller-utf8.ini");
    const QByteArray bytes = Encode1251(text);
    QString plain = text;
    plain.replace(QStringLiteral("\r\n[/"), QStringLiteral("\r\n["));
    if (!writeFile(iniName, bytes) || !writeFile(utf8Name, plain.toUtf8())) {
        std::fprintf(stderr, "cannot write the files into %s\n", qPrintable(tmp.path()));
        return 1;
    }

    const Result floor = best(runs, [&] { return splitLines(iniName); });
    const Result ini = best(runs, [&] { return readWithIniFile(iniName); });
    const Result qs = best(runs, [&] { return readWithQSettings(utf8Name); });

    const double mb = double(bytes.size()) / (1024 * 1024);
    const auto line = [&](const char* what, const Result& r) {
        std::printf("%-34s %9.1f ms %8.1f MB/s %8lld keys\n", what, r.ms, mb / (r.ms / 1000), qint64(r.keys));
    };
    std::printf("INI file: %.2f MB Windows-1251, CR LF, %lld sections, %lld key lines; best of %d runs\n", mb,
                qint64(ini.sections), qint64(floor.keys), runs);
    line("TV730IniFile load + read every key", ini);
    line("QSettings (INI) load + read all", qs);
    line("plain split into lines and keys", floor);
    std::printf("QSettings reads a UTF-8 copy whose section names lost their leading \"/\": it cannot read\n"
                "the dialect as it is (it drops that \"/\" and reads INI files as UTF-8 only).\n");
    const double fasterThanQSettings = qs.ms / ini.ms;
    const double timesFloor = ini.ms / floor.ms;
    std::printf("TV730IniFile is %.1fx faster than QSettings (target: at least 3x) %s\n", fasterThanQSettings,
                fasterThanQSettings >= 3 ? "met" : "MISSED");
    std::printf("TV730IniFile takes %.1fx the plain loop's time (target: within 4x) %s\n", timesFloor,
                timesFloor <= 4 ? "met" : "MISSED");
    if (ini.keys != floor.keys)
        std::printf("note: TV730IniFile read %lld keys, the plain loop counted %lld key lines\n", qint64(ini.keys),
                    qint64(floor.keys));
    benchBulkEdits(tmp, runs);
    benchLoadPeaks(tmp, iniName);
    return 0;
}
