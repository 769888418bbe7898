#pragma once
// The route that led to the calling code: the program's own functions on
// the calling thread's stack, outermost first ("CUpdaterDlg::UpdateUI ->
// CUpdaterDlg::CollectWindowState -> ..."), as the build's debugging
// information names them (inlined functions included). Test support and
// library frames are left out. Slow (it runs addr2line): for a failure's
// message only. Empty where nothing can be named.

#include <string>
#include <vector>

namespace testsupport {

// The calling thread's stack as it stands (cheap).
std::vector<void*> CallStack();
// The route of a stack taken by CallStack.
std::string CallRoute(const std::vector<void*>& stack);

}  // namespace testsupport
