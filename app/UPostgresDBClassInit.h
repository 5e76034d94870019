#pragma once

// Makes the PostgreSQL classes of every role findable by name.
void RegisterPostgresClasses();
