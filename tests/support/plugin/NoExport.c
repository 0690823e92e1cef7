/* A shared object in the plug-in folder that is no plug-in. */
int NotAPlugin(void);

int NotAPlugin(void)
{
    return 1;
}
