#include "FakeMainFormUI.h"

#include "V730Exception.h"

void FakeMainFormUI::RequestAbort(bool flag)
{
    AbortRequests.append(flag);
    if (flag)
        AbortRequested = true;
}

bool FakeMainFormUI::CheckAbort()
{
    if (!AbortRequested)
        return false;
    AbortRequested = false;
    throw EVX730AbortUserExcetion();
}
