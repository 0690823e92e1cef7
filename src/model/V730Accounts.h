#pragma once

#include "V730FamilyModels.h"
#include "V730TypedNodes.h"

// The SMTP mailboxes through which the controller sends mail: the top-level
// list "mbox". E-mail export tasks name the accounts they may use from the
// root's account choices.

class TV730CustomAccount : public TV730TypedDynListNode
{
    V730_OBJECT_CLASS(TV730CustomAccount, TV730TypedDynListNode)

public:
    using TV730TypedDynListNode::TV730TypedDynListNode;

    // The type description; null for a type the account family does not
    // describe.
    TV730AccountModel* GetModel() const;
    // Replaces this account by one of the other type; the account in the
    // list afterwards is returned.
    TV730TypedDynListNode* SetModel(TV730AccountModel* model);

    QString GetCaption() const override;

protected:
    // An account of no known kind declares nothing.
    void OnCreate() override {}
};

class TV730MBoxAccount : public TV730CustomAccount
{
    V730_OBJECT_CLASS(TV730MBoxAccount, TV730CustomAccount)

public:
    using TV730CustomAccount::TV730CustomAccount;

protected:
    void OnCreate() override;
};

class TV730AccountList : public TV730TypedDynList
{
    V730_OBJECT_CLASS(TV730AccountList, TV730TypedDynList)

public:
    using TV730TypedDynList::TV730TypedDynList;

    // A new account of the type, with the next Id.
    TV730CustomAccount* Add(TV730AccountModel* model);
    // Null for a node of a class outside the account family.
    TV730CustomAccount* GetItem(int index);
    TV730AccountModelList* GetModels();

    QString GetCaption() const override { return QStringLiteral("списка задач модуля учётных записей"); }

protected:
    // The root's account choices are built from the list, so they go stale
    // whenever it is read again.
    void AfterLoad() override;
};

// Registers the account classes for their type codes (0 and 1) and the
// account list by name; part of the model's start-up step.
void RegisterAccountClasses();
