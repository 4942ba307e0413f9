// Placeholder until the listening subsystem lands.
