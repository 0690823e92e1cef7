#include "WorkbookCells.h"

#include "FloatSpec.h"
#include "V730Exception.h"

#include <QFile>

#include <freexl.h>

#include <cmath>

void TWorkbookCells::TClose::operator()(const void* handle) const
{
    freexl_close(handle);
}

TWorkbookCells::TWorkbookCells(const QString& fileName)
{
    const QString failure = QStringLiteral("Не удалось прочитать книгу Excel %1").arg(fileName);
    const void* handle = nullptr;
    const int opened = freexl_open(QFile::encodeName(fileName).constData(), &handle);
    // The handle also of a failed open holds memory to free.
    m_handle.reset(handle);
    if (opened != FREEXL_OK || handle == nullptr)
        throw EVX730Excetion(failure);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        throw EVX730Excetion(failure);
    m_rows = static_cast<int>(std::min<unsigned int>(rows, 65536));
    m_columns = columns;
}

TWorkbookCells::~TWorkbookCells() = default;

QString TWorkbookCells::Cell(const QString& name) const
{
    int column = 0;
    qsizetype i = 0;
    for (; i < name.size() && name[i].unicode() < 128 && name[i].isLetter(); ++i) {
        column = column * 26 + (name[i].toUpper().unicode() - 'A' + 1);
        if (column > 1 << 16)
            return {};
    }
    bool ok = false;
    const int row = name.mid(i).toInt(&ok);
    if (i == 0 || !ok || row < 1 || name.mid(i).startsWith(u'+'))
        return {};
    return Cell(row - 1, column - 1);
}

QString TWorkbookCells::Cell(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return {};
    FreeXL_CellValue value;
    if (freexl_get_cell_value(m_handle.get(), static_cast<unsigned int>(row), static_cast<unsigned short>(column),
                              &value)
        != FREEXL_OK)
        return {};
    switch (value.type) {
    case FREEXL_CELL_INT:
        return QString::number(value.value.int_value);
    case FREEXL_CELL_DOUBLE: {
        const double number = value.value.double_value;
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15)
            return QString::number(static_cast<qint64>(number));
        return FloatToStrGeneral(number, u'.');
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString();
    default:
        return {};
    }
}
