#pragma once

#include "RIMTopologyLists.h"

#include <QString>
#include <QStringList>

// The route, node and repeater commands of the topology window.
enum class TRIMCommand : int
{
    NewRoute,
    AddToRoute,
    ContinueRoute,
    NewNode,
    AddToNode,
    AddNodeToRoute,
    DeleteNode,
    DeleteRptFromNode,
    DeleteFromRoute,
    DeleteRoute,
};

// What a command works on, gathered from the lists or from the map.
struct TRIMCommandArgs
{
    QString Route;
    QString Level;
    QString Node;
    QStringList Devices;
    int SlotMask = 0;
};

// Each command asks the topology model first (check mode: enables its menu
// item) and changes it when the user clicks (apply mode), then redraws the
// lists. A command whose required row or selection is missing is refused
// and does nothing.
class TRIMTopologyCommands
{
public:
    TRIMTopologyCommands(TRIMTopologyLists::TModelSource model, TRIMTopologyLists& lists);

    // The menu item of a command.
    static QString Caption(TRIMCommand command);
    // The arguments the lists' focused and selected rows give the command.
    TRIMCommandArgs ListsArguments(TRIMCommand command) const;
    // True when the command is possible (checkOnly) or was applied.
    bool Run(TRIMCommand command, const TRIMCommandArgs& args, bool checkOnly);
    // Check and apply on the lists' selection.
    bool CanRunFromLists(TRIMCommand command);
    bool RunFromLists(TRIMCommand command);

    // "Удалить устройство": every selected device leaves the topology; no
    // question is asked.
    void RemoveSelectedDevices();

private:
    bool newRoute(const TRIMCommandArgs& args, bool checkOnly);
    bool addToRoute(const TRIMCommandArgs& args, bool checkOnly);
    bool continueRoute(const TRIMCommandArgs& args, bool checkOnly);
    bool newNode(const TRIMCommandArgs& args, bool checkOnly);
    bool addToNode(const TRIMCommandArgs& args, bool checkOnly);
    bool addNodeToRoute(const TRIMCommandArgs& args, bool checkOnly);
    bool deleteNode(const TRIMCommandArgs& args, bool checkOnly);
    bool deleteRptFromNode(const TRIMCommandArgs& args, bool checkOnly);
    bool deleteFromRoute(const TRIMCommandArgs& args, bool checkOnly);
    bool deleteRoute(const TRIMCommandArgs& args, bool checkOnly);
    void refresh() { m_lists.RefreshLists(true); }

    TRIMTopologyLists::TModelSource m_model;
    TRIMTopologyLists& m_lists;
};
