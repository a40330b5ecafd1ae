#pragma once

// Registers the inventory module with the application and installs the windows of its plain
// tree items. Called once at start-up, before the application registers its modules.
void InitInventoryWindows();
