// The program's global state put back to its start, without a test
// framework, so that the fuzz targets run the editor from a clean start at
// every input as the unit tests do at every test.
#pragma once

// Puts every module's global state back to program start (buffers freed).
void ResetProgramState();
