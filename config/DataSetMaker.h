#pragma once

namespace korvalin {

class CCVSDataSet;

/// Makes a page read from a design file. Installed where the map windows are built
/// (`mapwin/view`), so that every page read, a device's and a configuration's included, is the
/// map window's page with its objects; null: the stored form alone.
using DataSetMaker = CCVSDataSet* (*)();
void SetDataSetMaker(DataSetMaker maker);

}  // namespace korvalin
