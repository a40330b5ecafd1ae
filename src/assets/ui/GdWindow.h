#pragma once
// Start-up of the fixed-asset module: registers its descriptor and installs the windows its
// function tree opens.

void InitAssetsWindows();
