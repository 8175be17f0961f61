/*
 * Program entry: the Quorvane application class is started here.
 */
#include "Quorvane.h"

wxIMPLEMENT_APP(Quorvane);
