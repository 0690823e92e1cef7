#include "V730ModelInit.h"

#include "V730ChoiceLists.h"

namespace {

bool initialised = false;

} // namespace

void InitV730Model()
{
    if (initialised)
        return;
    InitGlobalChoiceLists();
    initialised = true;
}

void DoneV730Model()
{
    if (!initialised)
        return;
    DoneGlobalChoiceLists();
    initialised = false;
}

TScopedV730Model::TScopedV730Model() : m_owns(!initialised)
{
    InitV730Model();
}

TScopedV730Model::~TScopedV730Model()
{
    if (m_owns)
        DoneV730Model();
}
