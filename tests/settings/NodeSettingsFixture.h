/*
 * Puts the files on the controller that tests of node settings load, and offers a check that an
 * inspector grid cuts no cell short. The files are written in the constructor, so they are there
 * before a test asks config for anything.
 */
#pragma once

// The dispatcher's controller with the telecontrol subsystem's file and the
// services "srvtimesynchro" (time keeping) and "agcutter" (archives).

#include "ProcessListFixture.h"

#include <QTreeView>

#include <functional>

inline const QString kTelecontrolFile = QStringLiteral("/usr/moravel/cfg/sub/controltu.ini");

class NodeSettingsFixture : public ProcessListFixture
{
protected:
    NodeSettingsFixture()
    {
        UseShippedTypes(QStringLiteral("srv"));
        // DefaultMin is a setting outside the scheme, there to show that a scheme save leaves it
        // alone.
        put(kTelecontrolFile, "[/sub/cfg/controltu]\r\nschema=2\r\nEnableControl=1\r\nDefaultMin=500\r\n"
                              "[/sub/cfg/controltu/schema/2/valon]\r\n1=1\r\n");
        put("/usr/moravel/cfg/srv/list.ini", "[/srv/list/srvtimesynchro]\r\ntype=2\r\ndescription=Время\r\n"
                                             "[/srv/list/agcutter]\r\ntype=3\r\ndescription=Архивы\r\n");
        put("/usr/moravel/cfg/srv/srvtimesynchro.ini", "[/srv/cfg/srvtimesynchro]\r\n");
        put("/usr/moravel/cfg/srv/agcutter.ini", "[/srv/cfg/agcutter]\r\n");
    }
};

// Every caption and value of the inspector's rows shows whole; the number of
// rows seen.
inline int ExpectRowsWhole(const QAbstractItemView& grid)
{
    const QAbstractItemModel* model = grid.model();
    int rows = 0;
    // A std::function, because a lambda held by auto couldn't call itself for the child rows.
    std::function<void(const QModelIndex&)> check = [&](const QModelIndex& parent) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            for (int column = 0; column < 2; ++column) {
                const QModelIndex cell = model->index(row, column, parent);
                SCOPED_TRACE(cell.data().toString().toStdString());
                // A tree view gives an empty rectangle for a row under a collapsed branch, so
                // branches must be expanded before this check.
                EXPECT_GE(grid.visualRect(cell).width(), grid.sizeHintForIndex(cell).width());
            }
            ++rows;
            check(model->index(row, 0, parent));
        }
    };
    check({});
    return rows;
}
