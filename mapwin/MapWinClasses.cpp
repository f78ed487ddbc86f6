#include "mapwin/MapWinClasses.h"

#include "mapwin/cCVSScriptInfo.h"

namespace korvalin {

void RegisterMapWindowClasses() { platform::ClassRegistry::Instance().Register(mapwin::cCVSScriptInfo::Class()); }

}  // namespace korvalin
