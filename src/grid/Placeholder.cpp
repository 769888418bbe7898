// Core of this area; filled as the area is built.
