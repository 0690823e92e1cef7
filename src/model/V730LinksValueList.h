#pragma once

#include "V730Property.h"

#include <QStringList>

class TV730Config;

// The channels an object of one type may use: every link, then every modem
// pool whose type the object's type allows ("mdmpooltypes"). Filled when
// first read while empty; the root empties it on reset. This list serves the
// device types.
class TV730LinksValueList : public TV730ValueList
{
public:
    TV730LinksValueList(TV730Config& root, const QString& typeId);

    const QString& TypeId() const { return m_typeId; }

    // Refills the list; a fill started from inside a fill does nothing.
    void Fill();
    void FillIfEmpty();

protected:
    TV730Config& Root() const { return m_root; }
    // The pool type codes that the type allows; null for an unknown type,
    // which offers the links only.
    virtual const QStringList* AllowedPoolTypes() const;

private:
    TV730Config& m_root;
    QString m_typeId;
    bool m_filling = false;
};

// The channels a modem pool of one type may be chained to.
class TV730MdmLinksValueList final : public TV730LinksValueList
{
public:
    using TV730LinksValueList::TV730LinksValueList;

protected:
    const QStringList* AllowedPoolTypes() const override;
};
