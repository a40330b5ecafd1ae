#pragma once
// Start-up of the form layer, called once by the program and by the test programs before any
// data file is prepared: the system tables of a data file then include the form-definition
// and print-setting tables.

void InitFormLayer();
