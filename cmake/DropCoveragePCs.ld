/* Drops the coverage instrumentation's table of block addresses from a program or shared object
   (CMakeLists.txt, the sanitizer test build). INSERT keeps the linker's own layout for the rest. */
SECTIONS { /DISCARD/ : { *(__sancov_pcs) } } INSERT AFTER .bss;
