// Qt view of the grid; filled as the area is built.
