#pragma once

// The model's one start-up step: it builds, in this order, the global choice
// lists, the nine node type registries, the table from top-level list class
// to type-description list class, and the sources table. The program calls it
// before the main window creates the configuration root, and DoneV730Model at
// its end, after every configuration object is gone; a second call of either
// does nothing.
void InitV730Model();
void DoneV730Model();

// Runs the start-up step for its lifetime unless it has run already (tests).
class TScopedV730Model
{
public:
    TScopedV730Model();
    ~TScopedV730Model();
    TScopedV730Model(const TScopedV730Model&) = delete;
    TScopedV730Model& operator=(const TScopedV730Model&) = delete;

private:
    bool m_owns;
};
