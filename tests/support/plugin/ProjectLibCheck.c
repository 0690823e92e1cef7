/* Compiled as C99 with -pedantic-errors: the contract header must stay C. */
#include "ProjectLib.h"

#include <string.h>

int ProjectLibHeaderIsC(const TProjectLib* lib)
{
    return lib != NULL && lib->Iid != NULL && strcmp(lib->Iid, PROJECTLIB_IID) == 0;
}
