#pragma once
// Start-up of the payroll module: registers its descriptor and installs the windows its
// function tree opens.

void InitPayrollWindows();
