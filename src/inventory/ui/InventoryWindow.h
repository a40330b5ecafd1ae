#pragma once

// Registers the inventory module with the application and installs the windows of its plain
// tree items. Called once at start-up, before the application registers its modules.
void InitInventoryWindows();

// Installs the documents and views of the inventory reports and the item ledger (templates
// 154, 156, 157, 159, 160, 164, 351); part of InitInventoryWindows.
void InstallInventoryReportWindows();
