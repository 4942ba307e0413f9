// What the rest of the Linux layer needs of the resident lock's own descriptor; internal to
// desktop.
#pragma once

namespace candado {

// In a child forked from the lock's holder: closes the child's copy of the lock's descriptor. The
// holder keeps the lock (an open-file-description lock goes only with the last descriptor of its
// description), and the lock goes as soon as the holder ends, whatever its children still do.
void cerrar_copia_heredada();

}  // namespace candado
