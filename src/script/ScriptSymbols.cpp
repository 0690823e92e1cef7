/*
 * Resolves names, inherited class traits and aliases by following links from the nearest table,
 * class or type outward; the first match wins.
 */
#include "ScriptSymbols.h"

TSymbol* TSymbolTable::Find(const QString& name) const
{
    for (const TSymbolTable* t = this; t; t = t->m_parent)
        if (TSymbol* s = t->FindLocal(name))
            return s;
    return nullptr;
}

TSymbol* TSymbolTable::FindLocal(const QString& name) const
{
    // A missing key yields the hash's default value, a null pointer.
    return m_index.value(name.toLower());
}

void TSymbolTable::AddReference(TSymbol* symbol)
{
    // A repeated name replaces the index entry, but both symbols stay in m_order.
    m_index.insert(symbol->Name().toLower(), symbol);
    m_order.push_back(symbol);
}

bool TClassSymbol::InheritsFrom(const TClassSymbol* ancestor) const
{
    // Starts at this class, so a class inherits from itself; a null ancestor gives false.
    for (const TClassSymbol* c = this; c; c = c->m_parent)
        if (c == ancestor)
            return true;
    return false;
}

TPropertySymbol* TClassSymbol::DefaultProperty() const
{
    for (const TClassSymbol* c = this; c; c = c->m_parent)
        if (c->m_defaultProperty)
            return c->m_defaultProperty;
    return nullptr;
}

const TClassSymbol::THostFactory* TClassSymbol::HostFactory() const
{
    for (const TClassSymbol* c = this; c; c = c->m_parent)
        if (c->m_factory)
            return &c->m_factory;
    return nullptr;
}

TTypeSymbol* ActualType(TTypeSymbol* type)
{
    // An alias may target another alias; null comes back as null.
    while (auto* alias = dynamic_cast<TAliasSymbol*>(type))
        type = alias->Target();
    return type;
}
